#include "cli/terminalprogress.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
extern "C" void onInterrupt(int sig) { g_interrupted = sig; }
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
    struct sigaction sa = {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

int TerminalProgress::interruptSignal()
{
    return int(g_interrupted);
}

bool TerminalProgress::interrupted()
{
    return g_interrupted != 0;
}

void TerminalProgress::progress(qint64 done, qint64 total)
{
    draw(total > 0 ? int(done * 100 / total) : 100);
}

bool TerminalProgress::canceled()
{
    return g_interrupted != 0;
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
    if (drawn_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}
