#include "cli/commandline.h"

#include "export/csvsink.h"
#include "export/datetimefield.h"
#include "export/plan.h"
#include "system/filename.h"
#include "recording/format.h"

#include <QCommandLineParser>

namespace {

// More files at once than this would only fill memory.
constexpr int kMaxJobs = 256;

bool parseInteger(const QString &text, qint64 low, qint64 high, qint64 &value)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

CommandLine usageError(const QString &message)
{
    CommandLine c;
    c.outcome = CommandLine::UsageError;
    c.error = message;
    return c;
}

} // namespace

CommandLine parseCommandLine(QCommandLineParser &parser, const QStringList &arguments)
{
    parser.setApplicationDescription(QStringLiteral(
        "Converts VORUN recordings (.vorun) to CSV text, XLSX workbooks, MATLAB 7.3 (.mat) or HDF5 (.h5) files.\n"
        "A PATH is a recording or a folder whose recordings are all converted."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("Output format: csv, xlsx, mat (MATLAB 7.3) or h5 (HDF5) (default csv)."), QStringLiteral("csv|xlsx|mat|h5"), QStringLiteral("csv"));
    const QCommandLineOption compress(QStringLiteral("compress"), QStringLiteral("HDF5: compress the columns (shuffle and deflate)."));
    const QCommandLineOption header(QStringLiteral("header"), QStringLiteral("CSV: write a header line."));
    const QCommandLineOption separator(QStringLiteral("separator"), QStringLiteral("CSV: field separator, one character (\\t or a real tab for a tab), followed by a space unless it is a tab or a space (default ',')."), QStringLiteral("C"), QStringLiteral(","));
    const QCommandLineOption decimalComma(QStringLiteral("decimal-comma"), QStringLiteral("CSV: ',' as the decimal mark; fields are then separated by ';' unless --separator names another character."));
    const QCommandLineOption time(QStringLiteral("time"), QStringLiteral("Time column: relative seconds, absolute time of day, or datetime (date and time; both need a recording of version 2 with a start time). Default relative."), QStringLiteral("relative|absolute|datetime"), QStringLiteral("relative"));
    const QCommandLineOption absolute(QStringLiteral("absolute"), QStringLiteral("The same as --time absolute."));
    const QCommandLineOption timeZone(QStringLiteral("time-zone"), QStringLiteral("With --time datetime: utc (default), local (this computer's zone) or an IANA name such as Europe/Kyiv."), QStringLiteral("ZONE"), QStringLiteral("utc"));
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("Start of the range in whole seconds (default 0)."), QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption length(QStringLiteral("length"), QStringLiteral("Length of the range in whole seconds, -1 for the rest (default -1)."), QStringLiteral("L"), QStringLiteral("-1"));
    const QCommandLineOption sheetSize(QStringLiteral("sheet-size"), QStringLiteral("XLSX: seconds per sheet (default 100)."), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption maxSheets(QStringLiteral("max-sheets"), QStringLiteral("XLSX: maximum number of sheets (default 10)."), QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption cellNames(QStringLiteral("cell-names"), QStringLiteral("XLSX: write a row of column names on the first sheet."));
    const QCommandLineOption average(QStringLiteral("average"), QStringLiteral("Rows of means over T seconds (a whole number of records, at least one); 0 is off (default)."), QStringLiteral("T"), QStringLiteral("0"));
    const QCommandLineOption minMax(QStringLiteral("min-max"), QStringLiteral("With --average: each channel's minimum and maximum per row after its mean."));
    const QCommandLineOption outputDir(QStringLiteral("output-dir"), QStringLiteral("Folder for the outputs (default: beside each recording)."), QStringLiteral("DIR"));
    const QCommandLineOption info(QStringLiteral("info"), QStringLiteral("Print each recording's summary instead of converting."));
    const QCommandLineOption stats(QStringLiteral("stats"), QStringLiteral("Print each channel's count, minimum, maximum, mean, RMS, SD and (channel 0) charge over the range instead of converting."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write one JSON document of the run to stdout (with --info, --stats or a conversion)."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No progress bar and no line per written file."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Files converted at once (default: as many as the CPUs this process may use, fewer when memory is short)."), QStringLiteral("N"));
    parser.addOptions({format, compress, header, separator, decimalComma, time, absolute, timeZone, start, length, sheetSize, maxSheets, cellNames, average, minMax, outputDir, info, stats, json, quiet, jobs});
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Recordings or folders of recordings."), QStringLiteral("PATH..."));

    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    CommandLine c;
    if (parser.isSet(help)) {
        c.outcome = CommandLine::Help;
        return c;
    }
    if (parser.isSet(version)) {
        c.outcome = CommandLine::Version;
        return c;
    }
    CliOptions &o = c.options;
    o.paths = parser.positionalArguments();
    if (o.paths.isEmpty())
        return usageError(QStringLiteral("no recording given"));

    Attributes &a = o.attributes;
    const QString fmt = parser.value(format).trimmed().toLower();
    if (!formatOfKey(fmt, &a.format))
        return usageError(QStringLiteral("--format must be csv, xlsx, mat or h5"));
    a.compress = parser.isSet(compress);
    a.addHeader = parser.isSet(header);
    a.addCellNames = parser.isSet(cellNames);

    const QString timeName = parser.value(time).trimmed().toLower();
    TimeFormat timeFormat = TimeFormat::Relative;
    if (timeName == QLatin1String("absolute"))
        timeFormat = TimeFormat::Absolute;
    else if (timeName == QLatin1String("datetime"))
        timeFormat = TimeFormat::DateTime;
    else if (timeName != QLatin1String("relative"))
        return usageError(QStringLiteral("--time must be relative, absolute or datetime"));
    if (parser.isSet(absolute)) {
        if (parser.isSet(time) && timeFormat != TimeFormat::Absolute)
            return usageError(QStringLiteral("--absolute contradicts --time %1").arg(timeName));
        timeFormat = TimeFormat::Absolute;
    }
    a.setTimeFormat(timeFormat);
    if (parser.isSet(timeZone)) {
        a.timeZone = parser.value(timeZone).trimmed();
        const bool local = a.timeZone.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0;
        if (local && !vorun::timeZoneFor(a.timeZone).isValid())
            return usageError(QStringLiteral("--time-zone local: this computer's time zone%1 is not known "
                                             "(give utc or an IANA name such as Europe/Kyiv)")
                                  .arg(qEnvironmentVariableIsSet("TZ")
                                           ? QStringLiteral(" (TZ=%1)").arg(QString::fromLocal8Bit(qgetenv("TZ")))
                                           : QString()));
        if (!vorun::timeZoneFor(a.timeZone).isValid())
            return usageError(QStringLiteral("--time-zone: no time zone named \"%1\" (give utc, local or an IANA name such as Europe/Kyiv)").arg(a.timeZone));
        if (a.timeZone.compare(QLatin1String("utc"), Qt::CaseInsensitive) == 0)
            a.timeZone = QStringLiteral("UTC");
        else if (a.timeZone.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0)
            a.timeZone = QStringLiteral("local");
    }

    QString badSeparator;
    if (!vorun::CsvSink::parseSeparator(parser.value(separator), a.separator, badSeparator))
        return usageError(QStringLiteral("--separator ") + badSeparator);
    a.decimalComma = parser.isSet(decimalComma);

    qint64 v = 0;
    if (!parseInteger(parser.value(start), 0, vorun::kMaxRangeSeconds, v))
        return usageError(QStringLiteral("--start takes whole seconds from 0 to %1").arg(vorun::kMaxRangeSeconds));
    a.startSec = v;
    if (!parseInteger(parser.value(length), -1, vorun::kMaxRangeSeconds, v))
        return usageError(QStringLiteral("--length takes -1 or whole seconds up to %1").arg(vorun::kMaxRangeSeconds));
    a.convertLength = v;
    if (!parseInteger(parser.value(sheetSize), 1, vorun::kMaxRangeSeconds, v))
        return usageError(QStringLiteral("--sheet-size takes whole seconds from 1 to %1").arg(vorun::kMaxRangeSeconds));
    a.sheetSize = qint32(v);
    if (!parseInteger(parser.value(maxSheets), 1, 10000, v))
        return usageError(QStringLiteral("--max-sheets takes a number from 1 to 10000"));
    a.maxSheets = qint32(v);
    bool ok = false;
    a.averageSeconds = parser.value(average).trimmed().toDouble(&ok);
    if (!ok || !(a.averageSeconds >= 0 && a.averageSeconds <= double(vorun::kMaxRangeSeconds)))
        return usageError(QStringLiteral("--average takes seconds from 0 to %1").arg(vorun::kMaxRangeSeconds));
    a.averageMinMax = parser.isSet(minMax);

    // Which options go together, for every format: the run plan's rules.
    const QStringList given = parser.optionNames();
    const vorun::OptionProblem problem = vorun::checkOptions(a, vorun::OptionNames(given.begin(), given.end()));
    if (!problem.ok()) {
        c.outcome = CommandLine::UsageError;
        c.error = problem.text;
        return c;
    }

    if (parser.isSet(outputDir)) {
        o.outputDir = parser.value(outputDir);
        if (!vorun::isFolder(o.outputDir))
            return usageError(QStringLiteral("--output-dir %1 is not a folder").arg(o.outputDir));
    }
    if (parser.isSet(jobs)) {
        if (!parseInteger(parser.value(jobs), 1, kMaxJobs, v))
            return usageError(QStringLiteral("--jobs takes a number from 1 to %1").arg(kMaxJobs));
        o.jobs = int(v);
    }
    o.info = parser.isSet(info);
    o.stats = parser.isSet(stats);
    o.json = parser.isSet(json);
    o.quiet = parser.isSet(quiet);
    c.outcome = CommandLine::Run;
    return c;
}
