// The CPU count every pool sizes itself by: the affinity mask and the
// control group's CPU quota, read from fake /proc and /sys trees; the
// window of jobs the workers take up themselves, and its client that helps
// while it waits.

#include "system/cpus.h"
#include "system/workerpool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <sched.h>
#include <thread>

using namespace vorun;

namespace {

// Files of a fake tree: "path=content" separated by '|'.
bool plant(const QString &root, const QString &files)
{
    // Skipping empty parts lets a row with an empty string plant nothing and still succeed, which
    // the rows without cgroup files need.
    const QStringList entries = files.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &e : entries) {
        // Split at the first '=' only, so the content may hold more of them.
        const int eq = e.indexOf(QLatin1Char('='));
        const QString path = root + e.left(eq);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return false;
        // The quota rows spell a line end as a backslash and an n, turned into a real one here.
        // The memory rows already hold real line ends and pass through unchanged. Other escapes,
        // such as \040, stay as they are for the code under test to decode.
        f.write(e.mid(eq + 1).replace(QLatin1String("\\n"), QLatin1String("\n")).toUtf8());
    }
    return true;
}

// Both mount strings end with a line end and no '|', so a row can add more mountinfo lines before
// it starts the next file. In such a line the fourth field is the root inside the hierarchy and
// the fifth is the mount point.
const char *const kV2Mount = "/proc/self/mountinfo=22 1 0:20 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\\n";
const char *const kV1Mount =
    "/proc/self/mountinfo=30 23 0:26 / /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory\\n"
    "33 23 0:29 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\\n";

} // namespace

class TestCpus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quota_data()
    {
        QTest::addColumn<QString>("files");
        // The column type must match the values streamed in exactly, hence the u on each number.
        QTest::addColumn<unsigned>("cpus");
        const QString v2 = QString::fromLatin1(kV2Mount);
        const QString v1 = QString::fromLatin1(kV1Mount);
        // cpu.max holds the quota and the period in microseconds: 200000 / 100000 = 2 CPUs.
        QTest::newRow("v2 in its own namespace: two CPUs")
            << v2 + "|/proc/self/cgroup=0::/\\n|/sys/fs/cgroup/cpu.max=200000 100000\\n" << 2u;
        // A result of 0 stands for no limit.
        QTest::newRow("v2 unlimited")
            << v2 + "|/proc/self/cgroup=0::/\\n|/sys/fs/cgroup/cpu.max=max 100000\\n" << 0u;
        // 150000 / 100000 = 1.5, and rounding down would leave half a CPU unused.
        QTest::newRow("v2 part of a CPU rounds up")
            << v2 + "|/proc/self/cgroup=0::/\\n|/sys/fs/cgroup/cpu.max=150000 100000\\n" << 2u;
        // 0.2 of a CPU must come out as 1, since 0 would read as no limit.
        QTest::newRow("v2 a quota below one CPU is one")
            << v2 + "|/proc/self/cgroup=0::/\\n|/sys/fs/cgroup/cpu.max=20000 100000\\n" << 1u;
        // The group's own file says max, so the answer comes from one level up: 300000 / 100000 =
        // 3.
        QTest::newRow("v2 the parent's limit holds for the child")
            << v2 + "|/proc/self/cgroup=0::/a/b\\n|/sys/fs/cgroup/a/cpu.max=300000 100000"
                    "|/sys/fs/cgroup/a/b/cpu.max=max 100000" << 3u;
        QTest::newRow("v2 the smallest of the chain")
            << v2 + "|/proc/self/cgroup=0::/a/b\\n|/sys/fs/cgroup/a/cpu.max=300000 100000"
                    "|/sys/fs/cgroup/a/b/cpu.max=100000 100000" << 1u;
        // The mount shows the hierarchy from /ctr down, so that prefix has to come off the group's
        // path: /ctr/job is found at /sys/fs/cgroup/job.
        QTest::newRow("v2 mounted from inside the hierarchy")
            << "/proc/self/mountinfo=22 1 0:20 /ctr /sys/fs/cgroup rw - cgroup2 cgroup2 rw\\n"
               "|/proc/self/cgroup=0::/ctr/job\\n|/sys/fs/cgroup/job/cpu.max=400000 100000" << 4u;
        // mountinfo writes a blank in a path as \040, and the file is found only once that is
        // decoded.
        QTest::newRow("v2 a blank in the mount point")
            << "/proc/self/mountinfo=22 1 0:20 / /my\\040groups rw - cgroup2 cgroup2 rw\\n"
               "|/proc/self/cgroup=0::/\\n|/my groups/cpu.max=500000 100000" << 5u;
        QTest::newRow("v2 garbage in cpu.max")
            << v2 + "|/proc/self/cgroup=0::/\\n|/sys/fs/cgroup/cpu.max=lots\\n" << 0u;
        // The cpu controller shares its line with cpuacct and comes after the memory line, so it
        // must be looked up in the list of names. 50000 / 100000 = 0.5, rounded up to 1.
        QTest::newRow("v1 half a CPU")
            << v1 + "|/proc/self/cgroup=4:memory:/x\\n3:cpu,cpuacct:/x\\n"
                    "|/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_quota_us=50000\\n"
                    "|/sys/fs/cgroup/cpu,cpuacct/x/cpu.cfs_period_us=100000\\n" << 1u;
        // In v1 a quota of -1 means none.
        QTest::newRow("v1 unlimited")
            << v1 + "|/proc/self/cgroup=3:cpu,cpuacct:/\\n"
                    "|/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us=-1\\n"
                    "|/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us=100000\\n" << 0u;
        // The quota file lies under the memory hierarchy and must not be taken for a CPU limit.
        QTest::newRow("v1 only the memory controller")
            << v1 + "|/proc/self/cgroup=4:memory:/x\\n"
                    "|/sys/fs/cgroup/memory/x/cpu.cfs_quota_us=50000\\n" << 0u;
        // v1 allows 800000 / 100000 = 8 and v2 allows 3, so 3 holds.
        QTest::newRow("hybrid: the smaller of v1 and v2")
            << v1 + "22 1 0:20 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\\n"
                    "|/proc/self/cgroup=3:cpu,cpuacct:/\\n0::/\\n"
                    "|/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us=800000\\n"
                    "|/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us=100000\\n"
                    "|/sys/fs/cgroup/unified/cpu.max=300000 100000\\n" << 3u;
        QTest::newRow("no cgroup files") << QString() << 0u;
        QTest::newRow("group not mounted")
            << "/proc/self/mountinfo=1 0 8:1 / / rw - ext4 /dev/sda1 rw\\n|/proc/self/cgroup=0::/a\\n" << 0u;
    }
    void quota()
    {
        QFETCH(QString, files);
        QFETCH(unsigned, cpus);
        QTemporaryDir root;
        QVERIFY(plant(root.path(), files));
        // The temporary folder is passed as the root, so the /proc and /sys paths are looked up
        // below it and not on the machine running the test.
        QCOMPARE(cgroupCpuLimit(QFile::encodeName(root.path()).toStdString()), cpus);
    }

    // The memory a container's group may still take bounds how many files
    // are converted at once.
    void memoryHeadroom_data()
    {
        QTest::addColumn<QString>("files");
        QTest::addColumn<qulonglong>("bytes");
        const QString v2 = QString::fromLatin1(kV2Mount);
        const QString v1 = QString::fromLatin1(kV1Mount);
        // 1073741824 - 73741824 = 1000000000 bytes left.
        QTest::newRow("v2 limit less use")
            << v2 + "|/proc/self/cgroup=0::/job\n|/sys/fs/cgroup/job/memory.max=1073741824\n"
                    "|/sys/fs/cgroup/job/memory.current=73741824\n" << qulonglong(1000000000);
        QTest::newRow("v2 unlimited")
            << v2 + "|/proc/self/cgroup=0::/job\n|/sys/fs/cgroup/job/memory.max=max\n"
                    "|/sys/fs/cgroup/job/memory.current=5\n" << qulonglong(0);
        // The child has no limit of its own, so the parent's 500 - 100 = 400 counts.
        QTest::newRow("v2 the parent's smaller headroom holds")
            << v2 + "|/proc/self/cgroup=0::/a/b\n|/sys/fs/cgroup/a/b/memory.max=max\n|/sys/fs/cgroup/a/b/memory.current=1\n"
                    "|/sys/fs/cgroup/a/memory.max=500\n|/sys/fs/cgroup/a/memory.current=100\n" << qulonglong(400);
        // 200 used of 100 leaves nothing, but 0 already means no limit, so the least answer is 1.
        QTest::newRow("v2 past its limit still one")
            << v2 + "|/proc/self/cgroup=0::/\n|/sys/fs/cgroup/memory.max=100\n|/sys/fs/cgroup/memory.current=200\n"
            << qulonglong(1);
        QTest::newRow("v1 limit less use")
            << v1 + "|/proc/self/cgroup=4:memory:/docker/x\n"
                    "|/sys/fs/cgroup/memory/docker/x/memory.limit_in_bytes=2000\n"
                    "|/sys/fs/cgroup/memory/docker/x/memory.usage_in_bytes=500\n" << qulonglong(1500);
        // The value is 2^63 - 4096, which v1 reports when no limit is set. It must count as
        // unlimited, not as a huge headroom.
        QTest::newRow("v1 no limit (near 2^63)")
            << v1 + "|/proc/self/cgroup=4:memory:/\n"
                    "|/sys/fs/cgroup/memory/memory.limit_in_bytes=9223372036854771712\n"
                    "|/sys/fs/cgroup/memory/memory.usage_in_bytes=500\n" << qulonglong(0);
        QTest::newRow("no cgroup files") << QString() << qulonglong(0);
    }
    void memoryHeadroom()
    {
        QFETCH(QString, files);
        QFETCH(qulonglong, bytes);
        QTemporaryDir root;
        QVERIFY(plant(root.path(), files));
        QCOMPARE(qulonglong(cgroupMemoryHeadroom(QFile::encodeName(root.path()).toStdString())), bytes);
    }

    // A pinned thread counts the CPUs of its mask, not the machine's.
    void followsTheMask()
    {
        cpu_set_t all;
        QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
        // Takes the lowest CPU this process may use. CPU 0 may be outside the mask, and pinning to
        // it would then fail.
        const int first = [&] {
            for (int c = 0; c < CPU_SETSIZE; ++c)
                if (CPU_ISSET(c, &all))
                    return c;
            return -1;
        }();
        QVERIFY(first >= 0);
        unsigned pinned = 0, usable = 0;
        // sched_setaffinity(0, ...) changes only the calling thread, so a thread of its own keeps
        // the test's mask whole. If pinning fails, both counts stay 0 and the comparisons below
        // fail.
        std::thread t([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(first, &one);
            if (sched_setaffinity(0, sizeof one, &one) == 0) {
                pinned = affinityCpus();
                usable = usableCpus();
            }
        });
        // The counts are plain variables shared by reference, so they may be read only after the
        // join.
        t.join();
        QCOMPARE(pinned, 1u);
        QCOMPARE(usable, 1u);
        // The main thread was never pinned and must still count its full mask.
        QCOMPARE(affinityCpus(), unsigned(CPU_COUNT(&all)));
    }

    // A window's client that helps runs the jobs no worker has taken up on
    // its own thread while the oldest runs on a worker (here the oldest
    // waits for the last of them, so that waiting alone would never end),
    // and still takes every job back in order.
    void helpsWhileWaiting()
    {
        struct Work : JobWindow::Work {
            std::atomic<bool> started{false}, lastRan{false};
            std::thread::id ranOn[3];
            bool run(std::int64_t index, unsigned) override
            {
                ranOn[index] = std::this_thread::get_id();
                if (index == 0) {
                    started.store(true);
                    while (!lastRan.load())
                        std::this_thread::yield();
                }
                if (index == 2)
                    lastRan.store(true);
                return true;
            }
        } work;
        JobWindow window(work, 3, 3, 1, true);
        if (window.workers() == 0)
            QSKIP("no worker thread could be started");
        while (!work.started.load()) // the worker holds the oldest
            std::this_thread::yield();
        std::int64_t k = -1;
        for (std::int64_t expected = 0; expected < 3; ++expected) {
            QVERIFY(window.takeOldest(k));
            QCOMPARE(k, expected);
        }
        QVERIFY(!window.takeOldest(k));
        QVERIFY(work.ranOn[0] != std::this_thread::get_id());
        QVERIFY(work.ranOn[1] == std::this_thread::get_id());
        QVERIFY(work.ranOn[2] == std::this_thread::get_id());
    }

    // The workers take a window's jobs up themselves, the client takes them
    // back in order, and no job starts before the slot it works in is
    // released (each job marks its slot; the client finds its own mark), nor
    // does a runner run two at once. A job that ends the count ends the
    // taking back after it. Jobs of uneven lengths finish out of order.
    void jobWindow_data()
    {
        QTest::addColumn<unsigned>("workers");
        QTest::addColumn<bool>("helps");
        QTest::addColumn<int>("endsAfter"); // -1: every job
        QTest::newRow("no workers: the client runs each") << 0u << false << -1;
        QTest::newRow("one worker") << 1u << false << -1;
        QTest::newRow("three workers") << 3u << false << -1;
        QTest::newRow("three workers, the client helps") << 3u << true << -1;
        QTest::newRow("a job ends the count") << 3u << false << 17;
        QTest::newRow("a job ends the count, no workers") << 0u << false << 17;
    }
    void jobWindow()
    {
        QFETCH(unsigned, workers);
        QFETCH(bool, helps);
        QFETCH(int, endsAfter);
        constexpr std::int64_t kCount = 60;
        constexpr std::size_t kSlots = 4;
        struct Work : JobWindow::Work {
            std::int64_t endsAfter = -1;
            std::atomic<std::int64_t> released{0};
            std::atomic<int> early{0}, overlaps{0}, strangers{0};
            std::atomic<bool> busy[5] = {};
            std::int64_t marks[kSlots] = {};
            unsigned clientRunner = 0;
            std::thread::id client = std::this_thread::get_id();
            bool run(std::int64_t index, unsigned runner) override
            {
                if (index >= released.load() + std::int64_t(kSlots))
                    ++early;
                if (runner >= 5 || busy[runner].exchange(true))
                    ++overlaps;
                if ((runner == clientRunner) != (std::this_thread::get_id() == client))
                    ++strangers;
                marks[index % kSlots] = -1;
                std::this_thread::sleep_for(std::chrono::microseconds(index % 3 * 300));
                marks[index % kSlots] = index;
                if (runner < 5)
                    busy[runner] = false;
                return index != endsAfter;
            }
        } work;
        work.endsAfter = endsAfter;
        work.clientRunner = workers; // the pool has threads: they started above
        std::int64_t taken = 0;
        {
            JobWindow window(work, kCount, kSlots, workers, helps);
            QCOMPARE(window.workers(), workers);
            std::int64_t k = -1;
            while (window.takeOldest(k)) {
                QCOMPARE(k, taken);
                QCOMPARE(work.marks[k % std::int64_t(kSlots)], k);
                // As the walk does: the one before is released once the
                // next is taken back.
                if (k > 0) {
                    ++work.released;
                    window.release();
                }
                ++taken;
            }
        }
        QCOMPARE(taken, endsAfter >= 0 ? std::int64_t(endsAfter) + 1 : kCount);
        QCOMPARE(work.early.load(), 0);
        QCOMPARE(work.overlaps.load(), 0);
        QCOMPARE(work.strangers.load(), 0);
    }

    // After stop() nothing more is taken back nor taken up, and the window
    // waits for the jobs under way before it goes.
    void jobWindowStops()
    {
        struct Work : JobWindow::Work {
            std::atomic<int> running{0}, started{0};
            bool run(std::int64_t, unsigned) override
            {
                ++running;
                ++started;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                --running;
                return true;
            }
        } work;
        {
            JobWindow window(work, 1000, 6, 3);
            std::int64_t k = -1;
            QVERIFY(window.takeOldest(k));
            QCOMPARE(k, std::int64_t(0));
            window.stop();
            QVERIFY(!window.takeOldest(k));
        }
        QCOMPARE(work.running.load(), 0);
        // The first and the slots' worth after it at most.
        QVERIFY(work.started.load() <= 6);
    }
};

QTEST_GUILESS_MAIN(TestCpus)
#include "tst_cpus.moc"
