#include "export/h5file.h"

#include <hdf5.h>
#include <QStringList>
#include <QVector>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/mman.h>
#include <type_traits>
#include <unistd.h>
#include <vector>

static_assert(std::is_same<hid_t, std::int64_t>::value, "hid_t is held as a 64-bit integer");

namespace vorun {

void releaseH5Memory()
{
    H5garbage_collect();
}

bool holdH5MetadataCache(std::int64_t file)
{
    H5AC_cache_config_t config;
    config.version = H5AC__CURR_CACHE_CONFIG_VERSION;
    if (H5Fget_mdc_config(file, &config) < 0)
        return false;
    // The cache counts the nodes' size on disk, a small part of what the
    // library holds of them in memory: 64 KiB keep the process within a
    // megabyte or two however long the file, and a node that had to leave
    // comes back from the system's page cache when the column grows again.
    constexpr std::size_t kSize = std::size_t(64) << 10;
    config.set_initial_size = true;
    config.initial_size = kSize;
    config.min_size = kSize;
    config.max_size = kSize;
    config.incr_mode = H5C_incr__off;
    config.flash_incr_mode = H5C_flash_incr__off;
    config.decr_mode = H5C_decr__off;
    return H5Fset_mdc_config(file, &config) >= 0;
}

void quietH5Errors()
{
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

std::int64_t openH5File(const QByteArray &name)
{
    const ssize_t count = H5Fget_obj_count(H5F_OBJ_ALL, H5F_OBJ_FILE);
    if (count <= 0)
        return -1;
    std::vector<hid_t> ids(static_cast<std::size_t>(count));
    const ssize_t n = H5Fget_obj_ids(H5F_OBJ_ALL, H5F_OBJ_FILE, std::size_t(count), ids.data());
    QByteArray buffer(name.size() + 2, '\0');
    for (ssize_t i = 0; i < n; ++i) {
        const ssize_t len = H5Fget_name(ids[std::size_t(i)], buffer.data(), std::size_t(buffer.size()));
        if (len == name.size() && buffer.left(int(len)) == name)
            return ids[std::size_t(i)];
    }
    return -1;
}

bool flushH5File(std::int64_t file)
{
    return H5Fflush(file, H5F_SCOPE_LOCAL) >= 0;
}

namespace {

int descriptorOf(std::int64_t file)
{
    void *handle = nullptr;
    if (H5Fget_vfd_handle(file, H5P_DEFAULT, &handle) < 0 || !handle)
        return -1;
    // The default (sec2) driver's handle is its descriptor.
    return *static_cast<int *>(handle);
}

} // namespace

void startH5Writeback(std::int64_t file)
{
    const int fd = descriptorOf(file);
    if (fd >= 0)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool reserveH5Space(std::int64_t file, qint64 bytes)
{
    const int fd = descriptorOf(file);
    if (fd < 0 || bytes <= 0)
        return true;
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes)) == 0)
        return true;
    return errno != ENOSPC && errno != EFBIG;
}

void discardH5Writes(std::int64_t file)
{
    const int fd = descriptorOf(file);
    if (fd < 0)
        return;
    // A file in memory takes the writes, and the size the library gives the
    // file at its close; both stay inside the room reserved, so inside the
    // process's file size limit too, which the writers check before the
    // walk (a memory file is held to it as a file on disk is).
    const int memory = memfd_create("discarded", MFD_CLOEXEC);
    if (memory < 0)
        return;
    dup3(memory, fd, O_CLOEXEC);
    ::close(memory);
}

bool putH5Attribute(std::int64_t at, const char *name, std::int64_t fileType, std::int64_t memType,
                    const void *data, qint64 count, bool scalar)
{
    const hsize_t n = hsize_t(count);
    const hid_t space = scalar ? H5Screate(H5S_SCALAR) : H5Screate_simple(1, &n, nullptr);
    if (space < 0)
        return false;
    const hid_t attr = H5Acreate2(at, name, fileType, space, H5P_DEFAULT, H5P_DEFAULT);
    const bool ok = attr >= 0 && H5Awrite(attr, memType, data) >= 0;
    if (attr >= 0)
        H5Aclose(attr);
    H5Sclose(space);
    return ok;
}

bool putH5Strings(std::int64_t at, const char *name, const QStringList &values, bool scalar)
{
    QVector<QByteArray> utf8;
    QVector<const char *> pointers;
    for (const QString &v : values)
        utf8 << v.toUtf8();
    for (const QByteArray &u : utf8)
        pointers << u.constData();
    // Variable-length UTF-8, which every reader returns as text.
    const hid_t type = H5Tcopy(H5T_C_S1);
    if (type < 0)
        return false;
    const bool ok = H5Tset_size(type, H5T_VARIABLE) >= 0 && H5Tset_cset(type, H5T_CSET_UTF8) >= 0
        && putH5Attribute(at, name, type, type, pointers.constData(), pointers.size(), scalar);
    H5Tclose(type);
    return ok;
}

} // namespace vorun
