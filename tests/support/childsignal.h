#pragma once
// Signals to a child that a test started with QProcess.

#include <QProcess>

#include <csignal>
#include <sys/types.h>

// Sends sig to the child while it runs, and to nothing else: once the child
// has ended, QProcess gives its id as 0, and kill(0, sig) would signal the
// whole process group, the test runner and its shell included. False when
// no signal was sent.
inline bool signalChild(const QProcess &p, int sig)
{
    const qint64 pid = p.processId();
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

// The same for an id taken while the child ran.
inline bool signalChild(qint64 pid, int sig)
{
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}
