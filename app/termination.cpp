#include "app/termination.h"

#include "export/atomicoutput.h"

#include <csignal>

namespace {

extern "C" void onTermination(int sig)
{
    // Only async-signal-safe calls here: the removal unlinks by the names it
    // keeps, then the default action ends the process with the signal.
    vorun::AtomicOutput::removeTemporariesNow();
    signal(sig, SIG_DFL);
    raise(sig);
}

} // namespace

namespace vorun {

void installTerminationCleanup()
{
    struct sigaction sa = {};
    sa.sa_handler = onTermination;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGTERM, SIGHUP, SIGINT})
        sigaction(sig, &sa, nullptr);
    // A file size limit fails the write that meets it (EFBIG), which the
    // conversion reports, instead of ending the window.
    signal(SIGXFSZ, SIG_IGN);
}

} // namespace vorun
