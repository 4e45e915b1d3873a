#pragma once
// Helpers of the fault tests: files, folder listings, and telling when a
// conversion in another process is under way.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// A child with a file-size limit (ulimit -f). SIGXFSZ keeps its default
// action: the program itself must ignore it for the write to fail with
// EFBIG instead of killing it.
class LimitedProcess : public QProcess {
public:
    qint64 fileSizeLimit = -1;

protected:
    void setupChildProcess() override
    {
        if (fileSizeLimit >= 0) {
            const rlimit lim = {rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
    }
};

struct Run {
    int exitCode = -1;
    QByteArray err;
};

inline Run finish(QProcess &p, int timeoutMs = 120000)
{
    p.waitForFinished(timeoutMs);
    Run r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = p.readAllStandardError();
    return r;
}

// Runs program with args to its end, under a file-size limit when one is set.
inline Run runLimited(const QString &program, const QStringList &args, qint64 fileSizeLimit = -1,
                      int timeoutMs = 120000)
{
    LimitedProcess p;
    p.fileSizeLimit = fileSizeLimit;
    p.start(program, args);
    return finish(p, timeoutMs);
}

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// Waits until process `pid` has written into an unnamed temporary file in
// `dir` (an output before its commit, the workbook's streamed rows): the
// walk is under way. With `magic`, only a file that starts with those bytes
// counts (a workbook's package being saved starts with "PK"). Such files
// have no name in the folder, so the process's open files are looked at.
// False when the process ended first.
inline bool waitForOutputStarted(qint64 pid, const QString &dir, const QByteArray &magic = QByteArray())
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    const QString prefix = QFileInfo(dir).canonicalFilePath() + QLatin1Char('/');
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 120000) {
        const QFileInfoList list = QDir(fds).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QFileInfo &fd : list) {
            const QString target = fd.symLinkTarget();
            struct stat st;
            if (!target.startsWith(prefix) || !target.endsWith(QLatin1String(" (deleted)"))
                || ::stat(QFile::encodeName(fd.filePath()).constData(), &st) != 0
                || !S_ISREG(st.st_mode) || st.st_size < qMax<qint64>(1, magic.size()))
                continue;
            if (magic.isEmpty())
                return true;
            QFile f(fd.filePath());
            if (f.open(QIODevice::ReadOnly) && f.read(magic.size()) == magic)
                return true;
        }
        if (list.isEmpty())
            return false; // gone
        usleep(500);
    }
    return false;
}
