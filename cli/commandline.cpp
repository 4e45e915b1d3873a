/*
 * Turns the command line into a CommandLine: an outcome (help, version, usage error or run) and,
 * for a run, the filled options. The options are declared with their defaults, parsed, and their
 * values read one by one into the conversion's Attributes; the run plan's rules then judge the
 * combination, and last come the settings of the run itself, such as folder, jobs and plot. The
 * first problem met ends the work with its message. Nothing is printed or converted here; that is
 * left to the caller, who acts on the outcome.
 */
#include "cli/commandline.h"

#include "export/csvsink.h"
#include "export/datetimefield.h"
#include "export/outputname.h"
#include "export/plan.h"
#include "system/filename.h"
#include "recording/format.h"

#include <QCommandLineParser>

namespace {

// More files at once than this would only fill memory.
constexpr int kMaxJobs = 256;
// An image smaller than this holds no readable axes; a larger one only
// fills memory (a PNG is drawn whole first).
constexpr int kMinPlotPixels = 200;
constexpr int kMaxPlotPixels = 10000;

// Starts from a fresh CommandLine, so whatever options were read before the problem are dropped
// with the caller's own copy.
CommandLine usageError(const QString &message)
{
    CommandLine c;
    c.outcome = CommandLine::UsageError;
    c.error = message;
    return c;
}

} // namespace

// The first entry of `arguments` must be the program's name, since QCommandLineParser::parse()
// skips it. The parser must come without these options, as a name can be added only once. It
// belongs to the caller, who can still ask it for the help text afterwards.
CommandLine parseCommandLine(QCommandLineParser &parser, const QStringList &arguments)
{
    parser.setApplicationDescription(QStringLiteral(
        "Converts VORUN recordings (.vorun) to CSV text, XLSX workbooks, MATLAB 7.3 (.mat) or HDF5 (.h5) files.\n"
        "A PATH is a recording or a folder whose recordings are all converted."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // The last argument of such a declaration is the default, which parser.value() returns when
    // the option is not given. The reading below relies on it: without --format, "csv" goes
    // through the same check as a typed value.
    const QCommandLineOption format(QStringLiteral("format"), QStringLiteral("Output format: csv, xlsx, mat (MATLAB 7.3) or h5 (HDF5) (default csv)."), QStringLiteral("csv|xlsx|mat|h5"), QStringLiteral("csv"));
    const QCommandLineOption compress(QStringLiteral("compress"), QStringLiteral("HDF5: compress the columns (shuffle and deflate)."));
    const QCommandLineOption header(QStringLiteral("header"), QStringLiteral("CSV: write a header line."));
    const QCommandLineOption separator(QStringLiteral("separator"), QStringLiteral("CSV: field separator, one character (\\t or a real tab for a tab), followed by a space unless it is a tab or a space (default ',')."), QStringLiteral("C"), QStringLiteral(","));
    const QCommandLineOption decimalComma(QStringLiteral("decimal-comma"), QStringLiteral("CSV: ',' as the decimal mark; fields are then separated by ';' unless --separator names another character."));
    const QCommandLineOption time(QStringLiteral("time"), QStringLiteral("CSV, XLSX: the time column: relative seconds, absolute time of day, or datetime (date and time; both need a recording of version 2 with a start time). Default relative; MAT and HDF5 keep seconds."), QStringLiteral("relative|absolute|datetime"), QStringLiteral("relative"));
    const QCommandLineOption absolute(QStringLiteral("absolute"), QStringLiteral("CSV, XLSX: the same as --time absolute."));
    const QCommandLineOption timeZone(QStringLiteral("time-zone"), QStringLiteral("With --time datetime: utc (default), local (this computer's zone) or an IANA name such as Europe/Kyiv."), QStringLiteral("ZONE"), QStringLiteral("utc"));
    const QCommandLineOption start(QStringLiteral("start"), QStringLiteral("Start of the range in whole seconds (default 0)."), QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption length(QStringLiteral("length"), QStringLiteral("Length of the range in whole seconds, -1 for the rest (default -1)."), QStringLiteral("L"), QStringLiteral("-1"));
    const QCommandLineOption sheetSize(QStringLiteral("sheet-size"), QStringLiteral("XLSX: seconds per sheet (default 100)."), QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption maxSheets(QStringLiteral("max-sheets"), QStringLiteral("XLSX: maximum number of sheets (default 10)."), QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption cellNames(QStringLiteral("cell-names"), QStringLiteral("XLSX: write a row of column names on the first sheet."));
    const QCommandLineOption average(QStringLiteral("average"), QStringLiteral("Rows of means over T seconds (a whole number of records, at least one); 0 is off (default)."), QStringLiteral("T"), QStringLiteral("0"));
    const QCommandLineOption minMax(QStringLiteral("min-max"), QStringLiteral("With --average: each channel's minimum and maximum per row after its mean."));
    const QCommandLineOption digits(QStringLiteral("digits"), QStringLiteral("CSV: decimals of the values, 0 to 17, or exact: every digit (the shortest text that reads back to the same number). Relative time keeps at least 4 decimals (default 4)."), QStringLiteral("N|exact"), QStringLiteral("4"));
    const QCommandLineOption encoding(QStringLiteral("encoding"), QStringLiteral("CSV: latin-1 (default while the header's letters fit) or utf-8 (the header after a byte-order mark)."), QStringLiteral("latin-1|utf-8"), QStringLiteral("latin-1"));
    // Declared without a default, so it is read below only when given; an empty text never reaches
    // the reading of the list.
    const QCommandLineOption channels(QStringLiteral("channels"), QStringLiteral("The channels written, by the numbers of the summary (for example 0,2); a recording without one of them fails (default: all)."), QStringLiteral("LIST"));
    const QCommandLineOption label(QStringLiteral("label"), QStringLiteral("Names channel N in the CSV header and the names row, and as the label of its MAT and HDF5 column (repeatable)."), QStringLiteral("N=NAME"));
    const QCommandLineOption outputDir(QStringLiteral("output-dir"), QStringLiteral("Folder for the outputs (default: beside each recording)."), QStringLiteral("DIR"));
    const QCommandLineOption info(QStringLiteral("info"), QStringLiteral("Print each recording's summary instead of converting."));
    const QCommandLineOption stats(QStringLiteral("stats"), QStringLiteral("Print each channel's count, minimum, maximum, mean, RMS, SD and (channel 0) charge over the range instead of converting."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("Write one JSON document of the run to stdout (with --info, --stats or a conversion)."));
    const QCommandLineOption plot(QStringLiteral("plot"), QStringLiteral("Draw the range of one recording into FILE (.png, .svg or .pdf) instead of converting."), QStringLiteral("FILE"));
    const QCommandLineOption plotSize(QStringLiteral("plot-size"), QStringLiteral("With --plot: the image's size in pixels, at 96 dpi (default 1600x900)."), QStringLiteral("WxH"), QStringLiteral("1600x900"));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("No progress bar and no line per written file."));
    const QCommandLineOption jobs(QStringLiteral("jobs"), QStringLiteral("Files converted at once (default: as many as the CPUs this process may use, fewer when memory is short)."), QStringLiteral("N"));
    parser.addOptions({format, compress, header, separator, decimalComma, time, absolute, timeZone, start, length, sheetSize, maxSheets, cellNames, average, minMax, digits, encoding, channels, label, outputDir, info, stats, json, plot, plotSize, quiet, jobs});
    parser.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Recordings or folders of recordings."), QStringLiteral("PATH..."));

    // parse() and not process(): process() would print and exit by itself on an error, --help or
    // --version, while here each becomes an outcome. Unknown options and missing values end up in
    // errorText().
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    CommandLine c;
    // Asked before the paths are, so --help and --version work without a recording. With both
    // given, help wins.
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

    // A reference into c.options: what is read from here on is already in the result that is
    // returned.
    Attributes &a = o.attributes;
    // Every option with a value, its default included, through the plan's
    // reading of it.
    QString problem;
    // Returns true when the value was accepted; otherwise `problem` holds the message. The
    // option's name serves twice, as the key of the reading and, with "--" before it, as the name
    // the message shows: a bad --start is reported as --start.
    auto read = [&](const QCommandLineOption &option) {
        const QString name = option.names().first();
        problem = vorun::parseOptionValue(name, parser.value(option), a, QStringLiteral("--") + name);
        return problem.isEmpty();
    };
    // The || stops at the first failure, so a message about --format is not overwritten by the
    // reading of --time.
    if (!read(format) || !read(time))
        return usageError(problem);
    if (parser.isSet(absolute)) {
        // Only a typed --time can contradict: the default "relative" does not count. So --absolute
        // alone and --absolute --time absolute pass, while --absolute --time datetime is refused.
        if (parser.isSet(time) && a.timeFormat() != TimeFormat::Absolute)
            return usageError(QStringLiteral("--absolute contradicts --time %1").arg(parser.value(time).trimmed().toLower()));
        a.setTimeFormat(TimeFormat::Absolute);
    }
    // Read only when given, unlike the options below; otherwise the attributes keep the zone they
    // were created with.
    if (parser.isSet(timeZone) && !read(timeZone))
        return usageError(problem);
    // Read whether typed or not, so the defaults declared above, such as 100 seconds per sheet,
    // replace those of Attributes. Changing a default therefore means changing the declaration.
    for (const QCommandLineOption *option : {&separator, &start, &length, &sheetSize, &maxSheets, &average})
        if (!read(*option))
            return usageError(problem);
    // Assigned outright, true or false, so a flag that is not given is switched off whatever
    // Attributes starts with.
    a.compress = parser.isSet(compress);
    a.addHeader = parser.isSet(header);
    a.addCellNames = parser.isSet(cellNames);
    a.decimalComma = parser.isSet(decimalComma);
    a.averageMinMax = parser.isSet(minMax);

    for (const QCommandLineOption *option : {&digits, &encoding})
        if (!read(*option))
            return usageError(problem);
    if (parser.isSet(channels) && !read(channels))
        return usageError(problem);
    // values() yields each --label in turn, where value() would give only the last one. They all
    // go into the same attributes.
    for (const QString &given : parser.values(label)) {
        problem = vorun::parseOptionValue(QStringLiteral("label"), given, a, QStringLiteral("--label"));
        if (!problem.isEmpty())
            return usageError(problem);
    }

    // Which options go together, for every format: the run plan's rules.
    const QStringList given = parser.optionNames();
    // Holds the names found on the command line and no defaults, so the rules can tell a typed
    // --sheet-size 100 from the same number filled in above.
    const vorun::OptionNames named(given.begin(), given.end());
    vorun::OptionProblem conflict = vorun::checkOptions(a, named);
    // The paths are looked at only when the options agree, which keeps the first conflict's
    // message.
    if (conflict.ok())
        conflict = vorun::checkPaths(named, o.paths);
    // Set on c and not through usageError(), so the options read so far stay in the result beside
    // the error.
    if (!conflict.ok()) {
        c.outcome = CommandLine::UsageError;
        c.error = conflict.text;
        return c;
    }

    if (parser.isSet(outputDir)) {
        o.outputDir = parser.value(outputDir);
        // Checked before any recording is opened, so a mistyped folder fails the run at once and
        // not at its first output.
        if (!vorun::isFolder(o.outputDir))
            return usageError(QStringLiteral("--output-dir %1 is not a folder").arg(o.outputDir));
    }
    if (parser.isSet(jobs)) {
        qint64 v = 0;
        // The accepted range, 1 to 256, also makes the narrowing to int below lossless. Without
        // --jobs, o.jobs keeps its initial value.
        if (!vorun::parseWholeNumber(parser.value(jobs), 1, kMaxJobs, v))
            return usageError(QStringLiteral("--jobs takes a number from 1 to %1").arg(kMaxJobs));
        o.jobs = int(v);
    }
    o.info = parser.isSet(info);
    o.stats = parser.isSet(stats);
    o.json = parser.isSet(json);
    if (parser.isSet(plot)) {
        o.plot = parser.value(plot);
        // The file name alone decides the image format, so an unsuitable ending is refused before
        // anything is drawn.
        if (!vorun::imageFormatOf(o.plot))
            return usageError(QStringLiteral("--plot takes a file name ending in .png, .svg or .pdf"));
    }
    // Checked even without --plot, where the default 1600x900 passes. Lower case comes first, so
    // 1600X900 splits as well.
    const QStringList size = parser.value(plotSize).trimmed().toLower().split(QLatin1Char('x'));
    qint64 w = 0, h = 0;
    // The count of pieces is tested first, so size[1] is not touched when "1600" gives just one;
    // "1600x900x2" gives three and is refused, and 100x900 fails the lower limit of 200.
    if (size.size() != 2 || !vorun::parseWholeNumber(size[0], kMinPlotPixels, kMaxPlotPixels, w)
        || !vorun::parseWholeNumber(size[1], kMinPlotPixels, kMaxPlotPixels, h))
        return usageError(QStringLiteral("--plot-size takes WIDTHxHEIGHT in pixels, each from %1 to %2 (1600x900)")
                              .arg(kMinPlotPixels).arg(kMaxPlotPixels));
    o.plotSize = QSize(int(w), int(h));
    o.quiet = parser.isSet(quiet);
    // Reached only when every check above has passed; no other return sets Run.
    c.outcome = CommandLine::Run;
    return c;
}
