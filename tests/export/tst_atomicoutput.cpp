// The atomic output: what stands at the target's name before (nothing, a
// file, a link, a folder, a file the user may not write) and what stands
// there after a commit, an abandon, or a temporary removed by a signal.

#include "export/atomicoutput.h"
#include "tests/faults/faultsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using vorun::AtomicOutput;

namespace {

constexpr uid_t kNobody = 65534;

struct stat lstatOf(const QString &path)
{
    struct stat st = {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Writes `bytes` to target through the output and commits; the code of the
// first step that failed.
int writeAtomically(const QString &target, const QByteArray &bytes, AtomicOutput::Kind kind = AtomicOutput::Unnamed)
{
    AtomicOutput out(target, kind);
    if (const int e = out.open())
        return e;
    if (out.device().write(bytes) != bytes.size())
        return vorun::FailedToWrite;
    return out.commit();
}

// Descriptors this process has open that lead into `folder` (the replaced
// outputs the commit holds until their late close).
int descriptorsInto(const QString &folder)
{
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    int n = 0;
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &fd : fds)
        n += fd.symLinkTarget().startsWith(prefix);
    return n;
}

} // namespace

class TestAtomicOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Open to the unprivileged user of the refusal case.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
    }

    // What stands at the name before; after the commit a regular file with
    // the new bytes is there, and whatever a link pointed at is untouched.
    void replaces_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("kind");
        for (const int kind : {int(AtomicOutput::Unnamed), int(AtomicOutput::Named)}) {
            const char *k = kind == AtomicOutput::Unnamed ? "unnamed" : "named";
            for (const char *before : {"nothing", "file", "link to a file elsewhere", "dangling link", "long name"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(before), QLatin1String(k))))
                    << QString::fromLatin1(before) << kind;
        }
    }
    void replaces()
    {
        QFETCH(QString, before);
        QFETCH(int, kind);
        const QString work = dir.filePath(QStringLiteral("replace-%1-%2").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QString elsewhere = work + QStringLiteral("-elsewhere");
        QVERIFY(QDir().mkpath(work) && QDir().mkpath(elsewhere));
        QString target = work + QStringLiteral("/out.csv");
        const QString victim = elsewhere + QStringLiteral("/victim");
        QVERIFY(writeFile(victim, "precious\n"));
        if (before == QLatin1String("file")) {
            QVERIFY(writeFile(target, "earlier\n"));
        } else if (before == QLatin1String("link to a file elsewhere")) {
            QVERIFY(QFile::link(victim, target));
        } else if (before == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(elsewhere + QStringLiteral("/nothing"), target));
        } else if (before == QLatin1String("long name")) {
            target = work + QLatin1Char('/') + QString(251, QLatin1Char('n')) + QStringLiteral(".csv");
            QVERIFY(writeFile(target, "earlier\n"));
        }

        QCOMPARE(writeAtomically(target, "new\n", AtomicOutput::Kind(kind)), 0);
        QVERIFY(S_ISREG(lstatOf(target).st_mode));
        QCOMPARE(readAll(target), QByteArray("new\n"));
        QCOMPARE(entries(work), QStringList{QFileInfo(target).fileName()});
        QCOMPARE(readAll(victim), QByteArray("precious\n"));
        QCOMPARE(entries(elsewhere), QStringList{QStringLiteral("victim")});
    }

    // What stands at the name when the commit comes, put there after open()
    // found a large earlier file: the commit holds only a regular file whose
    // last name it takes, without reading it or opening a FIFO (which would
    // wait for a writer), replaces each, and leaves no descriptor behind
    // once its late close has run, over a batch of commits too.
    void replacedBeforeCommit_data()
    {
        QTest::addColumn<QString>("atCommit");
        QTest::addColumn<int>("kind");
        for (const int kind : {int(AtomicOutput::Unnamed), int(AtomicOutput::Named)}) {
            const char *k = kind == AtomicOutput::Unnamed ? "unnamed" : "named";
            for (const char *at : {"large file", "large file with a second name", "fifo", "link to a large file", "nothing"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(at), QLatin1String(k))))
                    << QString::fromLatin1(at) << kind;
        }
    }
    void replacedBeforeCommit()
    {
        QFETCH(QString, atCommit);
        QFETCH(int, kind);
        const QString work = dir.filePath(QStringLiteral("late-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(work));
        const QString target = work + QStringLiteral("/out.h5");
        const QString other = work + QStringLiteral("/other");
        const QByteArray t = QFile::encodeName(target);
        const QByteArray large(3 << 20, 'e');
        for (int commit = 0; commit < 8; ++commit) {
            QVERIFY(writeFile(target, large));
            AtomicOutput out(target, AtomicOutput::Kind(kind));
            QCOMPARE(int(out.open()), 0);
            QCOMPARE(out.device().write("new\n"), qint64(4));
            QVERIFY(::unlink(t.constData()) == 0);
            if (atCommit == QLatin1String("large file")) {
                QVERIFY(writeFile(target, large));
            } else if (atCommit == QLatin1String("large file with a second name")) {
                QVERIFY(writeFile(target, large));
                QFile::remove(other);
                QVERIFY(::link(t.constData(), QFile::encodeName(other).constData()) == 0);
            } else if (atCommit == QLatin1String("fifo")) {
                QVERIFY(::mkfifo(t.constData(), 0644) == 0);
            } else if (atCommit == QLatin1String("link to a large file")) {
                QFile::remove(other);
                QVERIFY(writeFile(other, large));
                QVERIFY(QFile::link(other, target));
            }
            QCOMPARE(int(out.commit()), 0);
            QVERIFY(S_ISREG(lstatOf(target).st_mode));
            QCOMPARE(readAll(target), QByteArray("new\n"));
        }
        if (atCommit.contains(QLatin1String("link")) || atCommit.contains(QLatin1String("second name"))) {
            QCOMPARE(entries(work), (QStringList{QStringLiteral("other"), QStringLiteral("out.h5")}));
            QVERIFY(readAll(other) == large);
        } else {
            QCOMPARE(entries(work), QStringList{QStringLiteral("out.h5")});
        }
        QTRY_COMPARE(descriptorsInto(work), 0);
    }

    // An earlier file's mode (and, for root, its owner) carries over; a new
    // file gets the mode of any new file.
    void keepsModeAndOwner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("foreignOwner");
        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0644") << 0644 << false;
        QTest::newRow("0664, another user's file") << 0664 << true;
        QTest::newRow("new file") << -1 << false;
    }
    void keepsModeAndOwner()
    {
        QFETCH(int, mode);
        QFETCH(bool, foreignOwner);
        if (foreignOwner && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        const QString target = dir.filePath(QStringLiteral("mode-%1.csv").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        const QByteArray t = QFile::encodeName(target);
        if (mode >= 0) {
            QVERIFY(writeFile(target, "earlier\n"));
            QVERIFY(::chmod(t.constData(), mode_t(mode)) == 0);
            if (foreignOwner)
                QVERIFY(::chown(t.constData(), kNobody, kNobody) == 0);
        }
        QCOMPARE(writeAtomically(target, "new\n"), 0);
        const struct stat st = lstatOf(target);
        const mode_t mask = ::umask(022);
        ::umask(mask);
        QCOMPARE(int(st.st_mode & 07777), mode >= 0 ? mode : int(0666 & ~mask));
        QCOMPARE(st.st_uid, foreignOwner ? kNobody : ::geteuid());
        QCOMPARE(st.st_gid, foreignOwner ? gid_t(kNobody) : ::getegid());
    }

    // Refused at open() with code 3, the earlier entry and the folder as
    // they were.
    void refuses_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("no such folder") << "missing";
        QTest::newRow("folder at the name") << "folder";
        QTest::newRow("name ends with a slash") << "slash";
        QTest::newRow("earlier file of mode 444, not root") << "readonly";
    }
    void refuses()
    {
        QFETCH(QString, setup);
        const QString work = dir.filePath(QStringLiteral("refuse-") + setup);
        QVERIFY(QDir().mkpath(work));
        QString target = work + QStringLiteral("/out.csv");
        if (setup == QLatin1String("missing"))
            target = work + QStringLiteral("/gone/out.csv");
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inner")));
        if (setup == QLatin1String("slash"))
            target = work + QLatin1Char('/');
        const QStringList before = entries(work);

        if (setup == QLatin1String("readonly")) {
            QVERIFY(writeFile(target, "earlier\n"));
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0444) == 0);
            if (::geteuid() == 0) {
                // Root replaces any file; the refusal is the user's own, so
                // it is tried as another user in a child.
                QVERIFY(::chown(QFile::encodeName(work).constData(), kNobody, kNobody) == 0);
                QVERIFY(::chown(QFile::encodeName(target).constData(), kNobody, kNobody) == 0);
                const pid_t child = ::fork();
                if (child == 0) {
                    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                        ::_exit(100);
                    AtomicOutput out(target);
                    ::_exit(out.open());
                }
                int status = 0;
                QCOMPARE(::waitpid(child, &status, 0), child);
                QVERIFY(WIFEXITED(status));
                QCOMPARE(WEXITSTATUS(status), int(vorun::CantCreateOutputFile));
                QCOMPARE(readAll(target), QByteArray("earlier\n"));
                QCOMPARE(entries(work), QStringList{QStringLiteral("out.csv")});
                // Root itself replaces it, keeping the mode.
                QCOMPARE(writeAtomically(target, "new\n"), 0);
                QCOMPARE(int(lstatOf(target).st_mode & 07777), 0444);
                return;
            }
        }
        AtomicOutput out(target);
        QCOMPARE(int(out.open()), int(vorun::CantCreateOutputFile));
        QCOMPARE(int(out.commit()), int(vorun::CantSaveFile));
        QCOMPARE(entries(work), setup == QLatin1String("readonly") ? QStringList{QStringLiteral("out.csv")} : before);
    }

    // Refusals that would otherwise come only at the rename, after the whole
    // conversion: a name longer than the file system takes, and another
    // user's file at the name in a sticky folder (as /tmp), which only its
    // owner or the folder's may replace. Both say why; nothing is created.
    void refusesWithReason_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("reason");
        QTest::newRow("name too long") << "long"
                                       << "the name is longer than the file system allows (256 bytes, at most 255)";
        QTest::newRow("another user's file in a sticky folder")
            << "sticky" << "another user's file has this name in a folder where only its owner may replace it";
    }
    void refusesWithReason()
    {
        QFETCH(QString, setup);
        QFETCH(QString, reason);
        const QString work = dir.filePath(QStringLiteral("reason-") + setup);
        QVERIFY(QDir().mkpath(work));
        if (setup == QLatin1String("long")) {
            const QString target = work + QLatin1Char('/') + QString(252, QLatin1Char('n')) + QStringLiteral(".csv");
            for (const int kind : {int(AtomicOutput::Unnamed), int(AtomicOutput::Named)}) {
                AtomicOutput out(target, AtomicOutput::Kind(kind));
                QCOMPARE(int(out.open()), int(vorun::CantCreateOutputFile));
                QCOMPARE(out.refusal(), reason);
            }
            QCOMPARE(entries(work), QStringList());
            return;
        }
        if (::geteuid() != 0)
            QSKIP("needs root to give the file and the folder other owners");
        // The folder is root's and sticky, the file nobody's, the run a
        // third user's.
        const QString target = work + QStringLiteral("/out.csv");
        QVERIFY(::chmod(QFile::encodeName(work).constData(), 01777) == 0);
        QVERIFY(writeFile(target, "earlier\n"));
        QVERIFY(::chmod(QFile::encodeName(target).constData(), 0666) == 0);
        QVERIFY(::chown(QFile::encodeName(target).constData(), kNobody, kNobody) == 0);
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(kNobody - 1) != 0 || ::setuid(kNobody - 1) != 0)
                ::_exit(100);
            AtomicOutput out(target);
            const int code = out.open();
            ::_exit(code == vorun::CantCreateOutputFile && out.refusal() == reason ? 0 : 101);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(readAll(target), QByteArray("earlier\n"));
        QCOMPARE(entries(work), QStringList{QStringLiteral("out.csv")});
        // The file's owner replaces it.
        QCOMPARE(writeAtomically(target, "new\n"), 0);
    }

    // Abandoned by hand, by the destructor, or removed by a signal handler:
    // the earlier file and nothing else stays.
    void abandons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("how");
        for (const int kind : {int(AtomicOutput::Unnamed), int(AtomicOutput::Named)})
            for (const char *how : {"abandon", "destructor", "signal handler"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(kind == AtomicOutput::Unnamed ? "unnamed" : "named", how)))
                    << kind << QString::fromLatin1(how);
    }
    void abandons()
    {
        QFETCH(int, kind);
        QFETCH(QString, how);
        const QString work = dir.filePath(QStringLiteral("abandon-%1").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        QVERIFY(QDir().mkpath(work));
        const QString target = work + QStringLiteral("/out.xlsx");
        QVERIFY(writeFile(target, "earlier\n"));
        {
            AtomicOutput out(target, AtomicOutput::Kind(kind));
            QCOMPARE(int(out.open()), 0);
            QCOMPARE(out.device().write("partial"), qint64(7));
            if (kind == AtomicOutput::Named) {
                // The library's road: a name of fixed length beside the target.
                const QString temp = QFile::decodeName(out.temporaryPath());
                QCOMPARE(QFileInfo(temp).absolutePath(), QFileInfo(target).absolutePath());
                QCOMPARE(QFileInfo(temp).fileName().size(), 26);
                QCOMPARE(readAll(temp), QByteArray("partial"));
                QCOMPARE(entries(work).size(), 2);
            } else {
                QVERIFY(out.temporaryPath().isEmpty());
                QCOMPARE(entries(work), QStringList{QStringLiteral("out.xlsx")});
            }
            if (how == QLatin1String("abandon"))
                out.abandon();
            else if (how == QLatin1String("signal handler"))
                AtomicOutput::removeTemporariesNow();
            if (how != QLatin1String("destructor"))
                QCOMPARE(entries(work), QStringList{QStringLiteral("out.xlsx")});
        }
        QCOMPARE(readAll(target), QByteArray("earlier\n"));
        QCOMPARE(entries(work), QStringList{QStringLiteral("out.xlsx")});
    }

    // A named temporary left by a run killed with SIGKILL is removed by the
    // next run of the same output; one that a run under way holds is not.
    void staleNamedTemporary()
    {
        const QString work = dir.filePath(QStringLiteral("stale"));
        QVERIFY(QDir().mkpath(work));
        const QString target = work + QStringLiteral("/out.h5");
        QVERIFY(writeFile(target, "earlier\n"));
        const pid_t child = ::fork();
        if (child == 0) {
            AtomicOutput out(target, AtomicOutput::Named);
            if (out.open() != 0 || ::write(out.handle(), "partial", 7) != 7)
                ::_exit(1);
            ::raise(SIGKILL); // no destructor, no clean-up
            ::_exit(2);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        const QStringList left = entries(work);
        QCOMPARE(left.size(), 2);

        AtomicOutput live(target, AtomicOutput::Named);
        QCOMPARE(int(live.open()), 0);
        // The killed run's temporary is gone; this run's has taken its name.
        QCOMPARE(entries(work), left);
        QCOMPARE(readAll(QFile::decodeName(live.temporaryPath())), QByteArray());
        {
            AtomicOutput second(target, AtomicOutput::Named);
            QCOMPARE(int(second.open()), 0);
            QVERIFY(second.temporaryPath() != live.temporaryPath());
            QCOMPARE(entries(work).size(), 3); // the live one is kept
        }
        QCOMPARE(live.device().write("new\n"), qint64(4));
        QCOMPARE(int(live.commit()), 0);
        QCOMPARE(entries(work), QStringList{QStringLiteral("out.h5")});
        QCOMPARE(readAll(target), QByteArray("new\n"));
    }

    // An unnamed output that replaces an earlier file is named beside it
    // for a moment, between its link and its rename: under the name made
    // from the target's, so that what a run killed there left (a temporary
    // without its lock, as a killed named run leaves) goes with the next
    // replacing run of the same output.
    void staleTemporaryOnReplace()
    {
        const QString work = dir.filePath(QStringLiteral("stale-replace"));
        QVERIFY(QDir().mkpath(work));
        const QString target = work + QStringLiteral("/out.csv");
        QVERIFY(writeFile(target, "earlier\n"));
        const pid_t child = ::fork();
        if (child == 0) {
            AtomicOutput out(target, AtomicOutput::Named);
            if (out.open() != 0 || ::write(out.handle(), "a full-size temporary", 21) != 21)
                ::_exit(1);
            ::raise(SIGKILL);
            ::_exit(2);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(entries(work).size(), 2);
        QCOMPARE(writeAtomically(target, "new\n"), 0);
        QCOMPARE(entries(work), QStringList{QStringLiteral("out.csv")});
        QCOMPARE(readAll(target), QByteArray("new\n"));
    }
};

QTEST_GUILESS_MAIN(TestAtomicOutput)
#include "tst_atomicoutput.moc"
