#include "export/atomicoutput.h"

#include "system/filename.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace vorun {

namespace {

// Named temporaries not yet committed, for removeTemporariesNow(): a fixed
// table a signal handler can walk without locks or allocation.
struct Slot {
    std::atomic<int> state{0}; // 0 free, 1 being filled, 2 armed
    int dirFd = -1;
    char name[32] = {};
};
constexpr int kSlots = 64;
Slot g_slots[kSlots];

int acquireSlot()
{
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (g_slots[i].state.compare_exchange_strong(expected, 1))
            return i;
    }
    return -1; // more than kSlots at once: the temporary is only unregistered
}

void armSlot(int slot, int dirFd, const char *name)
{
    if (slot < 0)
        return;
    g_slots[slot].state.store(1);
    g_slots[slot].dirFd = dirFd;
    std::memcpy(g_slots[slot].name, name, sizeof g_slots[slot].name);
    g_slots[slot].state.store(2);
}

void releaseSlot(int &slot)
{
    if (slot >= 0)
        g_slots[slot].state.store(0);
    slot = -1;
}

// ".vorun-" + 10 letters or digits + ".part": 22 bytes.
void makeTempName(char (&name)[32])
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[10];
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        static std::atomic<unsigned> counter{0};
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        unsigned long long x = (unsigned long long)ts.tv_nsec ^ ((unsigned long long)getpid() << 32) ^ counter.fetch_add(7919);
        for (unsigned char &r : random) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            r = (unsigned char)(x >> 56);
        }
    }
    std::memcpy(name, ".vorun-", 7);
    for (int i = 0; i < 10; ++i)
        name[7 + i] = alphabet[random[i] % (sizeof alphabet - 1)];
    std::memcpy(name + 17, ".part", 6); // with its terminating zero
}

// The lasting name of a named temporary: from the target's name, so that
// the next run of the same output finds what a killed run left.
void makeOwnName(char (&name)[32], const QByteArray &target, int n)
{
    std::uint64_t h = 1469598103934665603ULL; // FNV-1a
    for (const char c : target) {
        h ^= std::uint8_t(c);
        h *= 1099511628211ULL;
    }
    std::snprintf(name, sizeof name, ".vorun-%012llx-%x.part", (unsigned long long)(h >> 16), n);
}

// A lock held as long as the temporary is written; F_OFD locks belong to
// the open file, not the process, and do not meet the flock() locks that
// libraries such as HDF5 take on the same file.
bool lockFile(int fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Removes `name` when it is a temporary nobody holds (a killed run's).
// True when the name is free now.
bool removeIfStale(int dirFd, const char *name)
{
    const int fd = ::openat(dirFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st, now;
    bool freed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockFile(fd)
        && ::fstatat(dirFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino && now.st_dev == st.st_dev)
        freed = ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd); // and its lock
    return freed;
}

// Gives a locked temporary a lasting name made from the target's: `link`
// puts it at a name and returns 0 or the errno. A name taken by a killed
// run is freed and tried again, one taken by a run under way gives the next
// number. True with the name in `taken`.
template <class Link>
bool takeOwnName(int dirFd, const QByteArray &target, char (&taken)[32], Link link)
{
    char own[32];
    for (int n = 0, removed = 0; n < 16; ++n) {
        makeOwnName(own, target, n);
        const int e = link(own);
        if (e == 0) {
            std::memcpy(taken, own, sizeof taken);
            return true;
        }
        if (e != EEXIST)
            return false;
        if (removed < 16 && removeIfStale(dirFd, own)) {
            ++removed;
            --n;
        }
    }
    return false;
}

mode_t currentUmask()
{
    // Read without changing it (umask() alone cannot read it): other threads
    // may create files meanwhile.
    if (FILE *f = std::fopen("/proc/self/status", "re")) {
        char line[128];
        unsigned mask = 0;
        bool found = false;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &mask) == 1) {
                found = true;
                break;
            }
        std::fclose(f);
        if (found)
            return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Replaced outputs of at least this size are let go on a thread of their
// own (below): the freeing of a smaller one costs less than a thread.
constexpr off_t kLateCloseBytes = 1 << 20;
// Closing threads at most under way at once; past them the commit closes.
constexpr int kLateClosers = 4;
std::atomic<int> g_lateClosers{0};

// The last reference to a replaced output, dropped beside the commit. When
// a rename takes the last name of an earlier output, the kernel frees the
// file's cached pages and its blocks with its last reference: inside the
// rename (milliseconds for an output of some tens of MB), or, when a
// descriptor of it is still open, at that descriptor's close. commit()
// holds one across the rename and hands it here, so that the work runs
// beside the rest of the run (its exit included). A thread of its own
// for each, detached: it shares nothing (so a forked child that commits
// gets its own) and only closes, which an exit may cut short at any point
// (the kernel then closes what is left).
void closeLate(int fd)
{
    if (g_lateClosers.fetch_add(1) < kLateClosers) {
        try {
            std::thread([fd] {
                ::close(fd);
                g_lateClosers.fetch_sub(1);
            }).detach();
            return;
        } catch (const std::system_error &) {
        }
    }
    g_lateClosers.fetch_sub(1);
    ::close(fd);
}

// The earlier output at `name` when the rename is about to take its last
// name and it is worth closeLate(): a descriptor of it that reads nothing
// (O_PATH opens no content and no device or FIFO, and follows no link);
// -1 for anything else.
int holdReplaced(int dirFd, const char *name)
{
    int fd = ::openat(dirFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0
        && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_size < kLateCloseBytes))
        closeFd(fd);
    return fd;
}

} // namespace

AtomicOutput::AtomicOutput(const QString &target, Kind kind)
    : target_(target)
    , kind_(kind)
{
}

AtomicOutput::~AtomicOutput()
{
    abandon();
}

QByteArray AtomicOutput::temporaryPath() const
{
    if (!named_)
        return QByteArray();
    return folderPath_ + '/' + tempName_;
}

ErrorCode AtomicOutput::open()
{
    abandon();
    refusal_.clear();
    const QByteArray path = encodeFileName(target_);
    const int slash = path.lastIndexOf('/');
    name_ = path.mid(slash + 1);
    folderPath_ = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
    if (name_.isEmpty() || name_ == "." || name_ == "..")
        return CantCreateOutputFile;

    // Read access lets the folder be synced after the rename; a folder that
    // may be written but not listed still takes the output.
    dirFd_ = ::open(folderPath_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        dirFd_ = ::open(folderPath_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        return CantCreateOutputFile;

    // Known now rather than after the whole conversion, when the output
    // would take its name.
    const long nameMax = ::fpathconf(dirFd_, _PC_NAME_MAX);
    if (nameMax > 0 && name_.size() > nameMax) {
        refusal_ = QCoreApplication::translate("MainWindow",
                                               "the name is longer than the file system allows (%1 bytes, at most %2)")
                       .arg(name_.size())
                       .arg(nameMax);
        return CantCreateOutputFile;
    }

    struct stat st, folder;
    if (::fstatat(dirFd_, name_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(st.st_mode))
            return CantCreateOutputFile;
        // In a sticky folder (/tmp) only the owner of an entry, or of the
        // folder, may replace it.
        const uid_t me = ::geteuid();
        if (me != 0 && st.st_uid != me && ::fstat(dirFd_, &folder) == 0 && (folder.st_mode & S_ISVTX)
            && folder.st_uid != me) {
            refusal_ = QCoreApplication::translate("MainWindow", "another user's file has this name in a folder "
                                                                 "where only its owner may replace it");
            return CantCreateOutputFile;
        }
        if (S_ISREG(st.st_mode)) {
            // The user's own protection of an earlier output holds for every
            // format alike (root is not stopped by it, as with any file).
            if (::faccessat(dirFd_, name_.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
                return CantCreateOutputFile;
            keepMode_ = true;
            mode_ = st.st_mode & 07777;
            if (::geteuid() == 0) {
                keepOwner_ = true;
                uid_ = st.st_uid;
                gid_ = st.st_gid;
            }
        }
    }

    if (kind_ == Unnamed) {
        fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ENOSPC || errno == EDQUOT))
            return CantCreateOutputFile;
        // Giving an unnamed file a name needs /proc, or root.
        if (fd_ >= 0 && ::geteuid() != 0 && ::access("/proc/self/fd", X_OK) != 0)
            closeFd(fd_);
    }
    if (fd_ < 0 && !openNamed())
        return CantCreateOutputFile;
    if (!device_.open(fd_, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle)) {
        abandon();
        return CantCreateOutputFile;
    }
    return NoError;
}

bool AtomicOutput::openNamed()
{
    slot_ = acquireSlot();
    // A fresh file under a random name, locked before it takes its lasting
    // name, where another run could see it.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        makeTempName(tempName_);
        // Registered before it exists, so that a signal cannot leave it.
        armSlot(slot_, dirFd_, tempName_);
        fd_ = ::openat(dirFd_, tempName_, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        releaseSlot(slot_);
        return false;
    }
    named_ = true;
    // Without locks (a file system that has none) no one could tell a live
    // temporary from a stale one: the random name stays.
    if (!lockFile(fd_))
        return true;
    char own[32];
    const auto link = [this](const char *name) {
        return ::linkat(dirFd_, tempName_, dirFd_, name, 0) == 0 ? 0 : errno;
    };
    if (takeOwnName(dirFd_, name_, own, link)) {
        char random[32];
        std::memcpy(random, tempName_, sizeof random);
        std::memcpy(tempName_, own, sizeof tempName_);
        armSlot(slot_, dirFd_, tempName_);
        ::unlinkat(dirFd_, random, 0);
    }
    return true; // or the random name stays
}

// Puts the synced temporary at the target's name.
bool AtomicOutput::linkInPlace()
{
    if (named_)
        return ::renameat(dirFd_, tempName_, dirFd_, name_.constData()) == 0;

    char proc[32];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
    auto linkAs = [&](const char *name) {
        if (::linkat(AT_FDCWD, proc, dirFd_, name, AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno == EEXIST)
            return EEXIST;
        // No /proc: root may link the descriptor itself.
        if (::linkat(fd_, "", dirFd_, name, AT_EMPTY_PATH) == 0)
            return 0;
        return errno;
    };

    // Nothing at the name yet: the file takes it directly, never named
    // otherwise.
    const int direct = linkAs(name_.constData());
    if (direct == 0)
        return true;
    if (direct != EEXIST)
        return false;

    // Replacing: a name of our own first, then the rename over the target,
    // which replaces whatever is there (a link included) in one step. The
    // name is the one made from the target's, under the lock, so that the
    // next run of this output removes what a run killed between the two
    // steps left; it is registered once it exists (a signal before leaves
    // nothing).
    slot_ = acquireSlot();
    if (lockFile(fd_) && takeOwnName(dirFd_, name_, tempName_, linkAs)) {
        named_ = true;
        armSlot(slot_, dirFd_, tempName_);
        return ::renameat(dirFd_, tempName_, dirFd_, name_.constData()) == 0;
    }
    // Without locks, a random name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        makeTempName(tempName_);
        armSlot(slot_, dirFd_, tempName_);
        const int e = linkAs(tempName_);
        if (e == EEXIST)
            continue;
        if (e != 0)
            break;
        named_ = true;
        return ::renameat(dirFd_, tempName_, dirFd_, name_.constData()) == 0;
    }
    return false;
}

ErrorCode AtomicOutput::commit()
{
    if (fd_ < 0)
        return CantSaveFile;
    const bool written = device_.error() == QFileDevice::NoError;
    device_.close();
    if (!written) {
        abandon();
        return FailedToWrite;
    }
    // Owner before mode: a change of owner clears set-id bits.
    if (keepOwner_ && ::fchown(fd_, uid_, gid_) != 0) {
        abandon();
        return CantSaveFile;
    }
    if (::fchmod(fd_, keepMode_ ? mode_ : (0666 & ~currentUmask())) != 0 || ::fsync(fd_) != 0) {
        const ErrorCode e = errno == EIO || errno == ENOSPC || errno == EDQUOT ? FailedToWrite : CantSaveFile;
        abandon();
        return e;
    }
    // Only where open() found a regular file (one that came since is rare).
    int replaced = keepMode_ ? holdReplaced(dirFd_, name_.constData()) : -1;
    if (!linkInPlace()) {
        closeFd(replaced);
        abandon();
        return CantSaveFile;
    }
    named_ = false; // the name is the target's now
    releaseSlot(slot_);
    ::fsync(dirFd_); // the rename itself on disk; fails harmlessly on an O_PATH handle
    // After the sync, not before: on ext4 the freeing of the replaced file
    // runs in journal handles, and the sync's commit waits for those.
    if (replaced >= 0)
        closeLate(replaced);
    abandon();
    return NoError;
}

void AtomicOutput::abandon()
{
    if (device_.isOpen())
        device_.close();
    if (named_ && dirFd_ >= 0)
        ::unlinkat(dirFd_, tempName_, 0);
    named_ = false;
    releaseSlot(slot_);
    closeFd(fd_);
    closeFd(dirFd_);
    keepMode_ = keepOwner_ = false;
}

void AtomicOutput::removeTemporariesNow()
{
    for (Slot &s : g_slots)
        if (s.state.load() == 2)
            ::unlinkat(s.dirFd, s.name, 0);
}

} // namespace vorun
