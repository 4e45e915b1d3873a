// vorun-convert: converts recordings to CSV, XLSX, MAT or HDF5 from the command line,
// with the same core and the same rules as the window.

#include "cli/commandline.h"
#include "cli/plotcommand.h"
#include "cli/report.h"
#include "cli/terminalprogress.h"
#include "export/convert.h"
#include "export/averagesink.h"
#include "export/estimate.h"
#include "export/jsonfacts.h"
#include "export/stats.h"
#include "export/plan.h"
#include "system/filename.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/summary.h"
#include "recording/swapfileinfo.h"

#include "system/cpus.h"
#include "system/workerpool.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextCodec>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128; // 130 after SIGINT, 143 SIGTERM, 129 SIGHUP

// Lines go out as the bytes of the names they hold (system/filename.h),
// so a name the locale cannot show is printed as it is on disk.
void printErr(const QString &line)
{
    const QByteArray bytes = vorun::encodeFileName(line) + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

// The informational output. A closed reader (vorun-convert DIR | head -n1)
// ends it, not the conversions: SIGPIPE is ignored and the first failed
// write stops the lines.
bool g_stdoutGone = false;

void printOut(const QByteArray &bytes)
{
    if (g_stdoutGone)
        return;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())
        || std::fflush(stdout) != 0)
        g_stdoutGone = true;
}

void printOut(const QString &text)
{
    printOut(vorun::encodeFileName(text));
}

// Memory one conversion may take at its peak (the walk's window of the
// recording, the writer's blocks), with room to spare.
constexpr qint64 kJobBytes = qint64(64) << 20;

// Files converted at once by default: one per CPU this process may use, as
// many as the available memory holds: the machine's, or less where the
// control group sets a memory limit (a container).
int defaultJobs()
{
    int jobs = int(vorun::usableCpus());
    qint64 available = 0;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        for (QByteArray line = meminfo.readLine(); !line.isEmpty(); line = meminfo.readLine()) {
            if (!line.startsWith("MemAvailable:"))
                continue;
            available = line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
            break;
        }
    }
    const unsigned long long group = vorun::cgroupMemoryHeadroom();
    if (group > 0 && (available <= 0 || group < (unsigned long long)available))
        available = qint64(qMin<unsigned long long>(group, std::numeric_limits<qint64>::max()));
    if (available > 0)
        jobs = int(qBound<qint64>(1, available / kJobBytes, jobs));
    return qMax(1, jobs);
}

// One recording of the run: its entry of the plan, what the command line
// adds to it, and the conversion's result once it ran.
struct FileJob {
    vorun::PlannedFile *plan = nullptr;
    QStringList notes;      // warnings for stderr before the result, after the file's path
    QString info;           // --info, --stats: the summary and the figures for stdout
    QJsonObject json;       // --json: the file's entry
    QString failure;        // --stats: why the figures could not be had
    int failureCode = 0;
    bool convert = false;
    bool started = false;   // under Batch::mutex when workers run
    bool finished = false;
    bool reported = false;  // its lines went out
    vorun::ConvertResult result;

    const QString &path() const { return plan->recording; }
};

// Files converted N at a time; their results are reported in name order.
struct Batch {
    std::vector<FileJob> files;
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t next = 0; // the next file a worker may take

    // Runs one file; a bar only when this is the only conversion.
    static void run(FileJob &f, bool bar)
    {
        TerminalProgress progress(QFileInfo(f.path()).fileName(), bar);
        f.result = vorun::convertRecording(f.path(), f.plan->output, f.plan->options, &progress);
        progress.done();
    }

    // A worker: takes files in name order until none is left or a signal
    // came; a file with the same output as an earlier one is left for the
    // report, which knows whether the earlier one was written.
    void work()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (next < files.size() && (!files[next].convert || files[next].plan->sameOutputAs >= 0))
                ++next;
            if (next >= files.size() || TerminalProgress::interrupted()) {
                finished.notify_all(); // the report may wait for a file no one will take
                return;
            }
            FileJob &f = files[next++];
            f.started = true;
            lock.unlock();
            run(f, false);
            lock.lock();
            f.finished = true;
            finished.notify_all();
        }
    }
};

// The plot module, loaded when the run has --plot.
const PlotModule *g_plotModule = nullptr;

// --plot: the one recording of the plan drawn into the image.
int plotOne(const CliOptions &cli, const vorun::RunPlan &plan)
{
    if (plan.files.size() != 1) {
        printErr(QStringLiteral("vorun-convert: --plot draws one recording; %1 holds %2")
                     .arg(cli.paths.value(0)).arg(plan.files.size()));
        return kExitUsage;
    }
    const vorun::PlannedFile &file = plan.files.front();
    if (file.refusal != vorun::Refusal::None) {
        printErr(file.recording + QStringLiteral(": ") + vorun::refusalText(file));
        return kExitFailed;
    }
    TerminalProgress progress(QFileInfo(file.recording).fileName(), !cli.quiet);
    QString detail;
    const int code = g_plotModule->plotRecording(file.recording, cli.attributes, cli.plot, cli.plotSize, &progress, detail);
    progress.done();
    if (TerminalProgress::interrupted())
        return kExitSignalBase + TerminalProgress::interruptSignal();
    if (code) {
        const QString text = QString::fromLatin1(vorun::errorText(code));
        printErr(file.recording + QStringLiteral(": ") + (detail.isEmpty() ? text : text + QStringLiteral(": ") + detail));
        return kExitFailed;
    }
    if (!cli.quiet)
        printOut(cli.plot + QLatin1Char('\n'));
    return 0;
}

// The run's JSON document: one entry per recording reported, in name
// order, each with what was asked of it (summary, estimate, range and
// figures, output) and its notes and failure.
QByteArray runJson(const Batch &batch, const CliOptions &cli, const QStringList &notes)
{
    QJsonArray files;
    for (const FileJob &f : batch.files) {
        if (!f.reported)
            continue;
        QJsonObject o = f.json;
        o.insert(QStringLiteral("path"), f.path());
        o.insert(QStringLiteral("notes"), QJsonArray::fromStringList(f.notes));
        if (!o.contains(QStringLiteral("error")))
            o.insert(QStringLiteral("error"), QJsonValue(QJsonValue::Null));
        files.append(o);
    }
    QJsonObject doc;
    doc.insert(QStringLiteral("program"), QStringLiteral("vorun-convert"));
    doc.insert(QStringLiteral("program_version"), QStringLiteral(VORUN_VERSION));
    doc.insert(QStringLiteral("mode"), cli.stats ? QStringLiteral("stats") : cli.info ? QStringLiteral("info")
                                                                                 : QStringLiteral("convert"));
    doc.insert(QStringLiteral("files"), files);
    doc.insert(QStringLiteral("notes"), QJsonArray::fromStringList(notes));
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

// Converts (or with --info describes) every recording the paths name, up to
// cli.jobs at a time; a failed file is reported and the others go on. What
// is printed, and the exit status, are those of converting the files one
// after another in name order. Returns the exit status.
int convertAll(const CliOptions &cli)
{
    const Attributes &options = cli.attributes;
    TerminalProgress::installInterruptHandler();

    // Every file is looked at first, in name order, on this thread; a
    // signal ends that look too (--info does all its reading there).
    vorun::PlanRequest request;
    request.paths = cli.paths;
    request.options = options;
    request.outputDir = cli.outputDir;
    request.describeOnly = cli.info || cli.stats;
    request.stop = [] { return TerminalProgress::interrupted(); };
    vorun::RunPlan plan = vorun::planRun(request);

    int failures = 0;
    QStringList runNotes; // lines of the run, not of one file
    for (const QString &name : qAsConst(plan.unnamed)) {
        runNotes << name + QStringLiteral(": the name cannot be represented in this locale's encoding");
        printErr(runNotes.last());
        ++failures;
    }
    // A warning, like the notes of a partial recording: --quiet keeps it.
    for (const QString &folder : qAsConst(plan.emptyFolders)) {
        runNotes << QStringLiteral("%1: no recordings in this folder").arg(folder);
        printErr(runNotes.last());
    }
    if (plan.stopped)
        return kExitSignalBase + TerminalProgress::interruptSignal();
    if (!cli.plot.isEmpty()) {
        const int status = plotOne(cli, plan);
        return status ? status : failures ? kExitFailed : 0;
    }

    Batch batch;
    batch.files.resize(plan.files.size());
    int conversions = 0;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        FileJob &f = batch.files[i];
        f.plan = &plan.files[i];
        if (f.plan->refusal == vorun::Refusal::Unreadable)
            continue;
        const SwapFileInfo &summary = f.plan->summary;
        // A warning, not progress: shown even with --quiet. --info shows it
        // in the summary itself.
        if (summary.trailingBytes > 0 && !cli.info)
            f.notes << vorun::incompleteNote(summary.trailingBytes);
        if (cli.info || cli.stats) {
            f.json.insert(QStringLiteral("summary"), vorun::summaryJson(summary));
            if (plan.files.size() > 1)
                f.info = f.path() + QStringLiteral(":\n");
        }
        if (cli.info) {
            f.info += vorun::summaryText(summary);
            QFile file(f.path());
            const QString stamps = vorun::stampWarning(file);
            if (!stamps.isEmpty())
                f.info += QStringLiteral("Warning: ") + stamps + QLatin1Char('\n');
            // The estimate in English, as every message of this program;
            // the locale of the machine plays no part.
            const vorun::OutputEstimate e = vorun::estimateOutput(f.path(), options);
            QString estimate = vorun::estimateText(e, QLocale(QLocale::English, QLocale::UnitedStates));
            // A terminal whose character set lacks the sign gets '~'.
            if (!QTextCodec::codecForLocale()->canEncode(estimate))
                estimate.replace(QChar(0x2248), QLatin1Char('~'));
            if (!estimate.isEmpty())
                f.info += estimate + QLatin1Char('\n');
            if (e.valid)
                f.json.insert(QStringLiteral("estimate"), estimateJson(e));
        }
        if (cli.stats) {
            // Read here, in name order, as --info reads: a signal ends it.
            TerminalProgress progress(QFileInfo(f.path()).fileName(), !cli.quiet);
            const vorun::StatsResult s = vorun::statsOfRecording(f.path(), options, &progress);
            progress.done();
            if (s.canceled)
                return kExitSignalBase + TerminalProgress::interruptSignal();
            if (!s.ok) {
                const QString text = QString::fromLatin1(vorun::errorText(s.code));
                f.failure = s.detail.isEmpty() ? text : text + QStringLiteral(": ") + s.detail;
                f.failureCode = s.code;
                continue;
            }
            f.info += statsText(s);
            addStatsJson(f.json, s);
        }
        if (cli.info || cli.stats)
            continue;
        if (f.plan->refusal != vorun::Refusal::None)
            continue;
        f.convert = true;
        ++conversions;
    }

    const int jobs = qMin(cli.jobs > 0 ? cli.jobs : defaultJobs(), qMax(1, conversions));
    vorun::setConcurrentConversions(unsigned(jobs));
    std::vector<std::thread> workers;
    if (jobs > 1) {
        for (int k = 0; k < jobs; ++k)
            workers.emplace_back([&batch] { batch.work(); });
    }
    struct Joiner {
        std::vector<std::thread> &threads;
        ~Joiner()
        {
            for (std::thread &t : threads)
                t.join();
        }
    } joiner{workers};

    // The report, file by file in name order, as each one's turn comes. A
    // signal ends it at the first file that had not begun; files finished
    // by then are reported, their outputs are complete.
    std::vector<bool> written(batch.files.size(), false);
    bool stopped = false;
    // With files at once, one bar for the run: the share of files reported,
    // shown while the next one is awaited.
    TerminalProgress overall(QStringLiteral("%1 files").arg(batch.files.size()), jobs > 1 && !cli.quiet);
    std::size_t reported = 0;
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        FileJob &f = batch.files[i];
        overall.fraction(double(reported++) / double(batch.files.size()));
        auto fail = [&](const QString &message, int code) {
            printErr(f.path() + QStringLiteral(": ") + message);
            ++failures;
            QJsonObject error;
            error.insert(QStringLiteral("code"), code ? QJsonValue(code) : QJsonValue(QJsonValue::Null));
            error.insert(QStringLiteral("message"), message);
            f.json.insert(QStringLiteral("error"), error);
        };
        if (!f.convert) {
            if (TerminalProgress::interrupted()) {
                stopped = true;
                break;
            }
        } else if (jobs > 1 && f.plan->sameOutputAs < 0) {
            std::unique_lock<std::mutex> lock(batch.mutex);
            // The timeout covers a signal that no worker saw.
            while (!f.finished && (f.started || !TerminalProgress::interrupted()))
                batch.finished.wait_for(lock, std::chrono::milliseconds(50));
            if (!f.started) {
                stopped = true;
                break;
            }
        } else {
            // This thread's own: the only conversion at a time, or one
            // whose output an earlier file may have written.
            if (TerminalProgress::interrupted()) {
                stopped = true;
                break;
            }
            if (!plan.refuseIfTaken(i, written))
                Batch::run(f, jobs == 1 && !cli.quiet);
        }
        overall.done();
        f.reported = true;
        for (const QString &note : f.notes)
            printErr(f.path() + QStringLiteral(": ") + note);
        if (!f.info.isEmpty() && !cli.json)
            printOut(f.info);
        if (f.plan->refusal != vorun::Refusal::None) {
            fail(vorun::refusalText(*f.plan), f.plan->code);
            continue;
        }
        if (!f.failure.isEmpty()) {
            fail(f.failure, f.failureCode);
            continue;
        }
        if (!f.convert)
            continue;
        // The result, not the flag, says what happened to this file: a
        // signal that came during the commit is too late to cancel it.
        if (f.result.canceled) {
            printErr(f.path() + QStringLiteral(": canceled"));
            stopped = true;
            continue;
        }
        if (!f.result.ok) {
            const QString text = QString::fromLatin1(vorun::errorText(f.result.code));
            fail(f.result.detail.isEmpty() ? text : text + QStringLiteral(": ") + f.result.detail, f.result.code);
            continue;
        }
        written[i] = true;
        // Not an error, but values lost to the decimals: said even with --quiet.
        const QString zeros = vorun::roundedToZeroNote(f.result, QLocale(QLocale::English, QLocale::UnitedStates), false);
        if (!zeros.isEmpty())
            printErr(f.path() + QStringLiteral(": ") + zeros);
        // Not an error, but data left out: said even with --quiet.
        const QString cut = vorun::stampStopNote(f.result, QLocale(QLocale::English, QLocale::UnitedStates));
        if (!cut.isEmpty()) {
            printErr(f.path() + QStringLiteral(": ") + cut);
            f.notes << cut;
        }
        if (f.result.sheetLimitReached) {
            const QString note = QStringLiteral("stopped after %1 sheets at %2 s of %3 s; raise --max-sheets")
                                     .arg(f.result.sheets)
                                     .arg(QString::number(f.result.stoppedAt, 'g', 10),
                                          QString::number(f.result.rangeEnd, 'g', 10));
            printErr(f.path() + QStringLiteral(": ") + note);
            f.notes << note;
        }
        const Attributes &o = f.plan->options;
        f.json.insert(QStringLiteral("output"), f.plan->output);
        f.json.insert(QStringLiteral("rows"), double(o.averageSeconds > 0
            ? vorun::AveragingSink::rowsOf(f.result.records, o.averageSeconds, o.samplePeriod)
            : f.result.records));
        f.json.insert(QStringLiteral("size"), double(QFileInfo(f.plan->output).size()));
        if (!cli.quiet && !cli.json)
            printOut(f.plan->output + QLatin1Char('\n'));
    }
    if (cli.json)
        printOut(runJson(batch, cli, runNotes)); // UTF-8, as JSON is
    if (stopped)
        return kExitSignalBase + TerminalProgress::interruptSignal();
    return failures ? kExitFailed : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("vorun-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORUN_VERSION));
    // --plot needs the widget toolkit's application object, made before
    // the arguments are parsed: the option is looked for in them by hand.
    bool plot = false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        plot = plot || std::strcmp(argv[i], "--plot") == 0 || std::strncmp(argv[i], "--plot=", 7) == 0;
    if (plot) {
        QString problem;
        g_plotModule = loadPlotModule(problem);
        if (!g_plotModule) {
            std::fprintf(stderr, "vorun-convert: --plot: %s\n", problem.toLocal8Bit().constData());
            return kExitFailed;
        }
    }
    const std::unique_ptr<QCoreApplication> app =
        g_plotModule ? g_plotModule->makeApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);

    std::signal(SIGPIPE, SIG_IGN);
    // A file size limit (ulimit -f) fails the write that meets it (EFBIG)
    // instead of ending the process: the file fails, the batch goes on.
    std::signal(SIGXFSZ, SIG_IGN);

    // The arguments by their bytes: the toolkit's own list cannot hold a
    // name that the locale cannot show.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << vorun::decodeFileName(QByteArray(argv[i]));
    QCommandLineParser parser;
    const CommandLine command = parseCommandLine(parser, arguments);
    switch (command.outcome) {
    case CommandLine::Help:
        std::fprintf(stdout, "%s", parser.helpText().toLocal8Bit().constData());
        return 0;
    case CommandLine::Version:
        std::fprintf(stdout, "vorun-convert %s\n", VORUN_VERSION);
        return 0;
    case CommandLine::UsageError:
        printErr(QStringLiteral("vorun-convert: ") + command.error);
        std::fprintf(stderr, "%s", parser.helpText().toLocal8Bit().constData());
        return kExitUsage;
    case CommandLine::Run:
        break;
    }
    return convertAll(command.options);
}
