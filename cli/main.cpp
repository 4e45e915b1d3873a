// vorun-convert: converts recordings to CSV or XLSX from the command line,
// with the same core and the same rules as the window.

#include "cli/commandline.h"
#include "cli/terminalprogress.h"
#include "export/convert.h"
#include "export/estimate.h"
#include "export/outputname.h"
#include "recording/folder.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/summary.h"
#include "recording/swapfileinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>
#include <QTextCodec>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitSignalBase = 128; // 130 after SIGINT, 143 SIGTERM, 129 SIGHUP

// The bar of the conversion under way; the workbook's save callback is a
// plain function and reaches it through this.
TerminalProgress *g_saveBar = nullptr;

void showSaving(double fraction)
{
    if (g_saveBar)
        g_saveBar->fraction(fraction);
}

void printErr(const QString &line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

// The recordings a path names: the file itself, or the recordings directly
// inside a folder.
QStringList recordingsOf(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return {path};
    return vorun::recordingsInFolder(path);
}

// Converts (or with --info describes) every recording the paths name; a
// failed file is reported and the others go on. Returns the exit status.
int convertAll(const CliOptions &cli)
{
    Attributes options = cli.attributes;
    TerminalProgress::installInterruptHandler();

    QTextStream out(stdout);
    int failures = 0;
    QSet<QString> written;
    QStringList recordings;
    for (const QString &p : cli.paths) {
        if (QFileInfo(p).isDir() && recordingsOf(p).isEmpty() && !cli.quiet)
            printErr(QStringLiteral("%1: no recordings in this folder").arg(p));
        recordings << recordingsOf(p);
    }

    for (const QString &path : recordings) {
        // A signal between files ends the batch before the next one.
        if (TerminalProgress::interrupted())
            return kExitSignalBase + TerminalProgress::interruptSignal();
        auto fail = [&](const QString &message) {
            printErr(path + QStringLiteral(": ") + message);
            ++failures;
        };
        if (QFileInfo(path).isDir()) {
            fail(QString::fromLatin1(vorun::errorText(vorun::CantOpenFile)));
            continue;
        }
        QFile file(path);
        vorun::RecordingHeader h;
        SwapFileInfo summary;
        const vorun::ErrorCode code = vorun::readSummary(file, h, summary);
        if (code) {
            fail(QString::fromLatin1(vorun::errorText(code)));
            continue;
        }
        // A warning, not progress: shown even with --quiet. --info shows it
        // in the summary itself.
        if (summary.trailingBytes > 0 && !cli.info)
            printErr(path + QStringLiteral(": ") + vorun::incompleteNote(summary.trailingBytes));
        if (cli.info) {
            if (recordings.size() > 1)
                out << path << ":\n";
            out << vorun::summaryText(summary);
            // The estimate in English, as every message of this program;
            // the locale of the machine plays no part.
            QString estimate = vorun::estimateText(vorun::estimateOutput(path, options),
                                                   QLocale(QLocale::English, QLocale::UnitedStates));
            // A terminal whose character set lacks the sign gets '~'.
            if (out.codec() && !out.codec()->canEncode(estimate))
                estimate.replace(QChar(0x2248), QLatin1Char('~'));
            if (!estimate.isEmpty())
                out << estimate << '\n';
            out.flush();
            continue;
        }
        if (!options.relativeTime && (summary.version < 2)) {
            fail(QStringLiteral("no start time in this recording"));
            continue;
        }
        vorun::applySummary(options, summary);

        const QString target = vorun::outputPathFor(path, options.xlsx, cli.outputDir);
        const QString key = QFileInfo(target).absoluteFilePath();
        if (written.contains(key)) {
            fail(QStringLiteral("%1 was already written from another recording in this run").arg(target));
            continue;
        }
        TerminalProgress progress(QFileInfo(path).fileName(), !cli.quiet);
        g_saveBar = &progress;
        const vorun::ConvertResult r = vorun::convertRecording(path, target, options, &progress, showSaving);
        g_saveBar = nullptr;
        progress.done();
        // The result, not the flag, says what happened to this file: a
        // signal that came during the commit is too late to cancel it.
        if (r.canceled) {
            printErr(path + QStringLiteral(": canceled"));
            return kExitSignalBase + TerminalProgress::interruptSignal();
        }
        if (!r.ok) {
            fail(QString::fromLatin1(vorun::errorText(r.code)));
            continue;
        }
        written.insert(key);
        // Not an error, but data left out: said even with --quiet.
        if (r.sheetLimitReached)
            printErr(path + QStringLiteral(": stopped after %1 sheets at %2 s of %3 s; raise --max-sheets")
                                .arg(r.sheets)
                                .arg(QString::number(r.stoppedAt, 'g', 10), QString::number(r.rangeEnd, 'g', 10)));
        if (!cli.quiet) {
            out << target << '\n';
            out.flush();
        }
    }
    return failures ? kExitFailed : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("vorun-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORUN_VERSION));
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    const CommandLine command = parseCommandLine(parser, app.arguments());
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
