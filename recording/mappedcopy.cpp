#include "recording/mappedcopy.h"

#include "system/filename.h"

#include <QFile>
#include <QFileInfo>

#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace vorun {

namespace {

// A recording that another process truncates while it is mapped turns every
// page past its new end into a SIGBUS on access. Checking the size first
// cannot close that race, so the copy itself is guarded: while a copy runs,
// its thread publishes where to jump back to and which source bytes it reads;
// a SIGBUS inside that range ends the copy with false instead of the process.
struct Guard {
    sigjmp_buf back;
    const char *low;
    const char *high;
};

thread_local Guard *volatile t_guard = nullptr;
struct sigaction g_previous;

void chainToPrevious(int sig, siginfo_t *info, void *context)
{
    if (g_previous.sa_flags & SA_SIGINFO) {
        if (g_previous.sa_sigaction) {
            g_previous.sa_sigaction(sig, info, context);
            return;
        }
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(sig);
        return;
    }
    // No handler before ours (or an ignored SIGBUS, which a fault cannot
    // honour): restore the default action; the faulting access runs again on
    // return and ends the process as it would have without us.
    signal(sig, SIG_DFL);
}

extern "C" void onBusError(int sig, siginfo_t *info, void *context)
{
    Guard *g = t_guard;
    const char *addr = info ? static_cast<const char *>(info->si_addr) : nullptr;
    if (g && addr >= g->low && addr < g->high) {
        t_guard = nullptr;
        siglongjmp(g->back, 1);
    }
    chainToPrevious(sig, info, context);
}

void installHandler()
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = onBusError;
    sigemptyset(&sa.sa_mask);
    // SA_NODEFER: the jump out of the handler skips the mask restore, so
    // SIGBUS must not stay blocked behind it.
    sa.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigaction(SIGBUS, &sa, &g_previous);
}

std::once_flag g_installed;

// Kept out of line so that nothing of the copy is moved across the
// sigsetjmp by the optimiser.
__attribute__((noinline)) bool guardedCopy(void *dst, const void *src, std::size_t n)
{
    Guard g;
    g.low = static_cast<const char *>(src);
    g.high = g.low + n;
    // savemask 0: saving the signal mask costs a system call per copy; the
    // handler runs with SA_NODEFER, so there is no mask to restore.
    if (sigsetjmp(g.back, 0) != 0)
        return false;
    t_guard = &g;
    std::memcpy(dst, src, n);
    t_guard = nullptr;
    return true;
}

} // namespace

bool openRecording(QFile &file)
{
    if (!hasRawBytes(file.fileName())) {
        if (!QFileInfo(file.fileName()).isFile())
            return false;
        return file.open(QIODevice::ReadOnly);
    }
    // By the name's own bytes, so that a name the locale cannot show opens
    // too. O_NONBLOCK: a FIFO must not block the open; it is refused below.
    const QByteArray name = encodeFileName(file.fileName());
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool copyFromMapping(void *dst, const void *src, std::size_t n)
{
    std::call_once(g_installed, installHandler);
    return guardedCopy(dst, src, n);
}

void adviseSequential(const void *addr, std::size_t n)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t a = std::uintptr_t(addr);
    const std::uintptr_t start = a & ~(page - 1);
    madvise(reinterpret_cast<void *>(start), n + (a - start), MADV_SEQUENTIAL | MADV_WILLNEED);
}

void releasePages(const void *from, const void *to)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t a = (std::uintptr_t(from) + page - 1) & ~(page - 1);
    const std::uintptr_t b = std::uintptr_t(to) & ~(page - 1);
    if (b > a)
        madvise(reinterpret_cast<void *>(a), b - a, MADV_DONTNEED);
}

} // namespace vorun
