// The copy out of a recording's mapping when the recording shrinks under it:
// the guarded copy fails instead of the process, the walk turns that into
// code 7, and a SIGBUS anywhere else still reaches whoever handled it before.
//
// Every case that installs signal handlers runs in a forked child, so each
// starts without our handler and the test process keeps its own.

#include "export/csvsink.h"
#include "recording/format.h"
#include "recording/mappedcopy.h"
#include "recording/pass.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "tests/support/recordingbuilder.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMapBytes = 64 * 1024;

// Maps kMapBytes of a file and shrinks the file to one page, so that every
// page after the first faults.
struct ShrunkMapping {
    int fd = -1;
    char *data = nullptr;
    explicit ShrunkMapping(const QString &path)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::ftruncate(fd, kMapBytes) != 0)
            return;
        void *p = ::mmap(nullptr, kMapBytes, PROT_READ, MAP_SHARED, fd, 0);
        if (p == MAP_FAILED)
            return;
        data = static_cast<char *>(p);
        if (::ftruncate(fd, 4096) != 0)
            data = nullptr;
    }
    ~ShrunkMapping()
    {
        if (data)
            ::munmap(data, kMapBytes);
        if (fd >= 0)
            ::close(fd);
    }
};

// Runs fn in a child process; returns its wait status.
template <typename Fn>
int inChild(Fn fn)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

extern "C" void exit42(int, siginfo_t *, void *) { ::_exit(42); }

// Truncates the recording at the first progress point: the first block of
// records is already staged, the next one lies past the new end.
class Truncator : public vorun::ConversionMonitor {
public:
    Truncator(const QString &path, qint64 size) : path_(path), size_(size) {}
    void progress(qint64, qint64) override
    {
        if (!done_)
            done_ = QFile::resize(path_, size_);
    }
    bool canceled() override { return false; }
    bool done_ = false;

private:
    QString path_;
    qint64 size_;
};

} // namespace

class TestBusGuard : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void guardedCopyFailsAndTheProcessGoesOn()
    {
        const QString path = dir.filePath(QStringLiteral("shrunk-1"));
        const int status = inChild([&] {
            ShrunkMapping m(path);
            if (!m.data)
                return 10;
            static char dst[kMapBytes];
            if (vorun::copyFromMapping(dst, m.data, kMapBytes))
                return 11; // the copy ran past the end without a fault
            // The guard is re-armed for the next copy, and copies inside the
            // file still work.
            if (vorun::copyFromMapping(dst, m.data + 8192, 16))
                return 12;
            if (!vorun::copyFromMapping(dst, m.data, 4096))
                return 13;
            return 0;
        });
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // A fault outside a guarded copy goes to the handler that was there
    // before ours.
    void faultOutsideTheCopyReachesThePreviousHandler()
    {
        const QString path = dir.filePath(QStringLiteral("shrunk-2"));
        const int status = inChild([&] {
            struct sigaction sa = {};
            sa.sa_sigaction = exit42;
            sa.sa_flags = SA_SIGINFO;
            sigemptyset(&sa.sa_mask);
            sigaction(SIGBUS, &sa, nullptr);
            ShrunkMapping m(path);
            if (!m.data)
                return 10;
            char dst[16];
            if (!vorun::copyFromMapping(dst, m.data, sizeof dst)) // installs ours
                return 11;
            volatile char c = m.data[8192]; // unguarded read past the end
            (void)c;
            return 12;
        });
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 42);
    }

    // With nobody before us, such a fault still ends the process.
    void faultOutsideTheCopyStillKills()
    {
        const QString path = dir.filePath(QStringLiteral("shrunk-3"));
        const int status = inChild([&] {
            signal(SIGBUS, SIG_DFL);
            ShrunkMapping m(path);
            if (!m.data)
                return 10;
            char dst[16];
            if (!vorun::copyFromMapping(dst, m.data, sizeof dst))
                return 11;
            volatile char c = m.data[8192];
            (void)c;
            return 12;
        });
        QVERIFY(WIFSIGNALED(status));
        QCOMPARE(WTERMSIG(status), SIGBUS);
    }

    // The walk over a recording that another writer cuts short between two
    // block copies: code 7, nothing flushed, and the next pass works.
    void passOverShrinkingRecording_data()
    {
        QTest::addColumn<qint64>("newSize");
        QTest::addColumn<int>("workers"); // 0: one record at a time; else blocks of 1000
        QTest::newRow("cut inside the records") << qint64(512 + 4096) << 0;
        QTest::newRow("cut inside the header") << qint64(100) << 0;
        QTest::newRow("emptied") << qint64(0) << 0;
        // Blocks are staged a few ahead of the output: the cut comes at the
        // first block written, long before the last is staged.
        QTest::newRow("in blocks, cut inside the records") << qint64(512 + 4096) << 2;
        QTest::newRow("in blocks, emptied") << qint64(0) << 2;
    }
    void passOverShrinkingRecording()
    {
        QFETCH(qint64, newSize);
        QFETCH(int, workers);
        vorun::setBlockWalk({1000, 0, workers});
        const QString path = dir.filePath(QStringLiteral("shrinking.vorun"));
        RecordingBuilder b;
        b.channels(3, 0x07).ramp(100000); // 3.2 MB, many blocks
        QVERIFY(b.writeTo(path));

        const int status = inChild([&] {
            QFile in(path);
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            Attributes a;
            vorun::CsvSink sink(out, a);
            Truncator monitor(path, newSize);
            vorun::PassContext state;
            const vorun::PassResult r = vorun::runPass(in, a, sink, &monitor, state);
            if (!monitor.done_)
                return 10;
            if (r.ok || r.canceled)
                return 11;
            if (r.code != vorun::FailedToRead)
                return 20 + r.code;
            if (in.isOpen())
                return 12;

            // A sound recording converts after the failed one.
            const QString again = path + QStringLiteral(".2");
            RecordingBuilder c;
            c.channels(1, 0x01).ramp(3);
            if (!c.writeTo(again))
                return 13;
            QFile in2(again);
            QBuffer out2;
            out2.open(QIODevice::WriteOnly);
            vorun::CsvSink sink2(out2, a);
            vorun::PassContext state2;
            const vorun::PassResult r2 = vorun::runPass(in2, a, sink2, nullptr, state2);
            if (!r2.ok || out2.data().count('\n') != 3)
                return 14;
            return 0;
        });
        vorun::setBlockWalk(vorun::BlockWalk());
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(TestBusGuard)
#include "tst_busguard.moc"
