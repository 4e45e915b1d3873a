/*
 * Fills a FileStamp from one stat and an access check. An empty path or a failed stat gives the
 * default stamp, so two such stamps compare equal.
 */
#include "system/filestamp.h"

#include "system/filename.h"

#include <sys/stat.h>
#include <unistd.h>

namespace vorun {

FileStamp fileStamp(const QString &path)
{
    FileStamp s;
    const QByteArray name = encodeFileName(path);
    struct stat st;
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return s;
    s.exists = true;
    s.readable = ::access(name.constData(), R_OK) == 0;
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
}

} // namespace vorun
