// vorun-convert: converts recordings to CSV or XLSX from the command line,
// with the same core and the same rules as the window.

#include "cli/terminalprogress.h"
#include "export/convert.h"
#include "export/outputname.h"
#include "recording/folder.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/summary.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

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

[[noreturn]] void usageError(const QCommandLineParser &parser, const QString &message)
{
    printErr(QStringLiteral("vorun-convert: ") + message);
    std::fprintf(stderr, "%s", parser.helpText().toLocal8Bit().constData());
    std::exit(kExitUsage);
}

bool parseInteger(const QString &text, qint64 low, qint64 high, qint64 &value)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

// The recordings a path names: the file itself, or the recordings directly
// inside a folder.
QStringList recordingsOf(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return {path};
    return vorun::recordingsInFolder(path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("vorun-convert"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VORUN_VERSION));
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts VORUN recordings (.vorun) to CSV text or XLSX workbooks.\n"
        "A PATH is a recording or a folder whose recordings are all converted."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("Output format: csv or xlsx (default csv)."), QStringLiteral("csv|xlsx"), QStringLiteral("csv"));
    const QCommandLineOption header(QStringLiteral("header"), QStringLiteral("CSV: write a header line."));
    const QCommandLineOption separator(QStringLiteral("separator"), QStringLiteral("CSV: field separator, one character that is not a letter or digit (default ',')."), QStringLiteral("C"), QStringLiteral(","));
    const QCommandLineOption absolute(QStringLiteral("absolute"), QStringLiteral("Absolute time stamps (recordings of version 2 with a start time)."));
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("Start of the range in whole seconds (default 0)."), QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption length(QStringLiteral("length"), QStringLiteral("Length of the range in whole seconds, -1 for the rest (default -1)."), QStringLiteral("L"), QStringLiteral("-1"));
    const QCommandLineOption sheetSize(QStringLiteral("sheet-size"), QStringLiteral("XLSX: seconds per sheet (default 100)."), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption maxSheets(QStringLiteral("max-sheets"), QStringLiteral("XLSX: maximum number of sheets (default 10)."), QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption cellNames(QStringLiteral("cell-names"), QStringLiteral("XLSX: write a row of column names on the first sheet."));
    const QCommandLineOption outputDir(QStringLiteral("output-dir"), QStringLiteral("Folder for the outputs (default: beside each recording)."), QStringLiteral("DIR"));
    const QCommandLineOption info(QStringLiteral("info"), QStringLiteral("Print each recording's summary instead of converting."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No progress bar and no line per written file."));
    parser.addOptions({format, header, separator, absolute, start, length, sheetSize, maxSheets, cellNames, outputDir, info, quiet});
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Recordings or folders of recordings."), QStringLiteral("PATH..."));

    if (!parser.parse(app.arguments()))
        usageError(parser, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fprintf(stdout, "%s", parser.helpText().toLocal8Bit().constData());
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::fprintf(stdout, "vorun-convert %s\n", VORUN_VERSION);
        return 0;
    }
    const QStringList paths = parser.positionalArguments();
    if (paths.isEmpty())
        usageError(parser, QStringLiteral("no recording given"));

    Attributes options;
    const QString fmt = parser.value(format).trimmed().toLower();
    if (fmt != QLatin1String("csv") && fmt != QLatin1String("xlsx"))
        usageError(parser, QStringLiteral("--format must be csv or xlsx"));
    options.xlsx = fmt == QLatin1String("xlsx");
    options.addHeader = parser.isSet(header);
    options.addCellNames = parser.isSet(cellNames);
    options.relativeTime = !parser.isSet(absolute);

    const QString sep = parser.value(separator).trimmed();
    if (sep.size() > 1 || (sep.size() == 1 && sep.at(0).unicode() < 128 && sep.at(0).isLetterOrNumber()))
        usageError(parser, QStringLiteral("--separator takes one character that is not a letter or digit"));
    options.separator = sep.isEmpty() ? '\0' : (sep.at(0).unicode() > 0xFF ? '?' : char(sep.at(0).unicode()));

    qint64 v = 0;
    if (!parseInteger(parser.value(start), 0, vorun::kMaxRangeSeconds, v))
        usageError(parser, QStringLiteral("--start takes whole seconds from 0 to %1").arg(vorun::kMaxRangeSeconds));
    options.startSec = v;
    if (!parseInteger(parser.value(length), -1, vorun::kMaxRangeSeconds, v))
        usageError(parser, QStringLiteral("--length takes -1 or whole seconds up to %1").arg(vorun::kMaxRangeSeconds));
    options.convertLength = v;
    if (!parseInteger(parser.value(sheetSize), 1, vorun::kMaxRangeSeconds, v))
        usageError(parser, QStringLiteral("--sheet-size takes whole seconds from 1 to %1").arg(vorun::kMaxRangeSeconds));
    options.sheetSize = qint32(v);
    if (!parseInteger(parser.value(maxSheets), 1, 10000, v))
        usageError(parser, QStringLiteral("--max-sheets takes a number from 1 to 10000"));
    options.maxSheets = qint32(v);

    const QString outDir = parser.value(outputDir);
    if (parser.isSet(outputDir) && !QFileInfo(outDir).isDir())
        usageError(parser, QStringLiteral("--output-dir %1 is not a folder").arg(outDir));

    const bool showInfo = parser.isSet(info);
    const bool isQuiet = parser.isSet(quiet);
    TerminalProgress::installInterruptHandler();

    QTextStream out(stdout);
    int failures = 0;
    QSet<QString> written;
    QStringList recordings;
    for (const QString &p : paths) {
        if (QFileInfo(p).isDir() && recordingsOf(p).isEmpty() && !isQuiet)
            printErr(QStringLiteral("%1: no recordings in this folder").arg(p));
        recordings << recordingsOf(p);
    }

    for (const QString &path : recordings) {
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
        const int code = vorun::readSummary(file, h, summary);
        if (code) {
            fail(QString::fromLatin1(vorun::errorText(code)));
            continue;
        }
        if (showInfo) {
            if (recordings.size() > 1)
                out << path << ":\n";
            out << vorun::summaryText(summary);
            out.flush();
            continue;
        }
        if (!options.relativeTime && (summary.version < 2)) {
            fail(QStringLiteral("no start time in this recording"));
            continue;
        }
        vorun::applySummary(options, summary);

        const QString target = vorun::outputPathFor(path, options.xlsx, outDir);
        const QString key = QFileInfo(target).absoluteFilePath();
        if (written.contains(key)) {
            fail(QStringLiteral("%1 was already written from another recording in this run").arg(target));
            continue;
        }
        TerminalProgress progress(QFileInfo(path).fileName(), !isQuiet);
        g_saveBar = &progress;
        const vorun::ConvertResult r = vorun::convertRecording(path, target, options, &progress, showSaving);
        g_saveBar = nullptr;
        progress.done();
        if (r.canceled || TerminalProgress::interrupted()) {
            printErr(path + QStringLiteral(": canceled"));
            return kExitInterrupted;
        }
        if (!r.ok) {
            fail(QString::fromLatin1(vorun::errorText(r.code)));
            continue;
        }
        written.insert(key);
        if (!isQuiet) {
            out << target << '\n';
            out.flush();
        }
    }
    return failures ? kExitFailed : 0;
}
