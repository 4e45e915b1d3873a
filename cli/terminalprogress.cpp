/*
 * Draws a one-line percentage bar on stderr and turns termination signals into a flag that running
 * work polls. Record counts and fractions both end in one drawing routine, which skips a
 * percentage already shown. The flag belongs to the process, not to an instance, and stays set
 * once a signal has come.
 */
#include "cli/terminalprogress.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// Atomic, not a volatile sig_atomic_t: the signal may be handled on one of
// the writers' worker threads while the main thread reads the flag.
std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");
// The signal's number doubles as the flag, as it is never 0; a later signal overwrites it.
extern "C" void onInterrupt(int sig) { g_interrupted.store(sig, std::memory_order_relaxed); }
} // namespace

TerminalProgress::TerminalProgress(const QString &label, bool enabled)
    : label_(label.toLocal8Bit())
    , enabled_(enabled && isatty(STDERR_FILENO))
{
}

TerminalProgress::~TerminalProgress()
{
    done();
}

void TerminalProgress::installInterruptHandler()
{
    // Zeroed flags leave out SA_RESTART, so a blocking system call may return early with EINTR.
    struct sigaction sa = {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

int TerminalProgress::interruptSignal()
{
    return g_interrupted.load(std::memory_order_relaxed);
}

bool TerminalProgress::interrupted()
{
    return g_interrupted.load(std::memory_order_relaxed) != 0;
}

void TerminalProgress::progress(qint64 done, qint64 total)
{
    // A total of 0 counts as finished, which also avoids a division by zero.
    draw(total > 0 ? int(done * 100 / total) : 100);
}

bool TerminalProgress::canceled()
{
    return g_interrupted.load(std::memory_order_relaxed) != 0;
}

void TerminalProgress::fraction(double f)
{
    draw(int(f * 100.0));
}

void TerminalProgress::draw(int percent)
{
    if (!enabled_ || percent == lastPercent_)
        return;
    lastPercent_ = percent;
    constexpr int width = 30;
    char bar[width + 1];
    // Rounded down: 99 percent fills 29 of 30 cells, so the bar is full only at 100.
    const int filled = percent * width / 100;
    for (int i = 0; i < width; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[width] = 0;
    std::fprintf(stderr, "\r%s [%s] %3d%%", label_.constData(), bar, percent);
    std::fflush(stderr);
    drawn_ = true;
}

void TerminalProgress::done()
{
    // Makes a repeated call harmless, such as the destructor's after an explicit one.
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
        lastPercent_ = -1; // drawn again on the next call
    }
}
