#pragma once
// Signals to a child that a test started with QProcess.

#include <QProcess>

#include <QElapsedTimer>
#include <QFile>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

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

// Waits until the child has installed a handler for sig (its SigCgt mask in
// /proc says so), so that a signal sent next is taken by the program and not
// by the default action of a process still starting up, however loaded the
// machine. False when the child ended or the time ran out first.
inline bool waitUntilCatching(qint64 pid, int sig, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    const quint64 bit = quint64(1) << (sig - 1);
    while (pid > 0 && timer.elapsed() < timeoutMs) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:") && (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit))
                return true;
        }
        ::usleep(2000);
    }
    return false;
}
