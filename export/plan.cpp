/*
 * Decides, before anything is converted, what a run will do and why parts of it are refused.
 * Option text is read into Attributes one value at a time, then the combination is tested against
 * two static tables, so the checks of the command line and of a form rest on the same rows.
 * planRun turns paths into one PlannedFile per recording, in order, each carrying its own copy of
 * the options, its output path and the first reason found to refuse it. Two recordings that share
 * an output are linked by index rather than refused, and RunPlan::refuseIfTaken settles them
 * during the run, once it is known which files were written. Messages are built last, from the
 * fields stored in the plan.
 */
#include "export/plan.h"

#include "export/csvsink.h"
#include "export/fixedformat.h"
#include "export/datetimefield.h"
#include "export/outputname.h"
#include "recording/channelchoice.h"
#include "system/filename.h"
#include "recording/folder.h"
#include "recording/header.h"
#include "recording/summary.h"
#include "system/filestamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace vorun {

namespace {

constexpr Formats kCsv = formatBit(OutputFormat::Csv);
constexpr Formats kXlsx = formatBit(OutputFormat::Xlsx);
constexpr Formats kH5 = formatBit(OutputFormat::H5);
// The time rules below and formatHasTimeText() share this set, so a format added here is at once
// allowed --time and held to the start time check in needsStartTime().
constexpr Formats kTimeText = kCsv | kXlsx;

// One option: where it applies and what it needs.
struct OptionRule {
    const char *name;   // as on the command line, without the dashes
    Formats formats;    // the formats it applies to
    // A form names the option when this is true of its values (the value is
    // not the default); nullptr: a form never names it.
    bool (*set)(const Attributes &);
    // What the option needs besides its format, and its name in the
    // message ("--time datetime"); nullptr: nothing.
    bool (*needs)(const Attributes &);
    const char *needsText;
    // Only a value other than the default names the option (--time
    // relative names no time format, so MAT and HDF5 take it).
    bool onlyValueCounts = false;
};

// Row order decides which message is shown, as checkOptions() stops at the first broken row.
// Defaults are mostly taken from a fresh Attributes(), so changing a default there needs no change
// here; the separator ',' and the zone "UTC" are spelled out and must be kept in step by hand. A
// row with onlyValueCounts must have a set function, because checkOptions() calls it without
// testing for nullptr.
const OptionRule kOptionRules[] = {
    {"compress", kH5, [](const Attributes &a) { return a.compress; }, nullptr, nullptr},
    {"header", kCsv, [](const Attributes &a) { return a.addHeader; }, nullptr, nullptr},
    {"separator", kCsv, [](const Attributes &a) { return a.separator != ','; }, nullptr, nullptr},
    {"decimal-comma", kCsv, [](const Attributes &a) { return a.decimalComma; }, nullptr, nullptr},
    {"time", kTimeText, [](const Attributes &a) { return a.timeFormat() != TimeFormat::Relative; }, nullptr, nullptr, true},
    {"absolute", kTimeText, nullptr, nullptr, nullptr},
    {"time-zone", kTimeText, [](const Attributes &a) { return a.timeZone != QLatin1String("UTC"); },
     [](const Attributes &a) { return a.timeFormat() == TimeFormat::DateTime; }, "--time datetime"},
    {"sheet-size", kXlsx, [](const Attributes &a) { return a.sheetSize != Attributes().sheetSize; }, nullptr, nullptr},
    {"max-sheets", kXlsx, [](const Attributes &a) { return a.maxSheets != Attributes().maxSheets; }, nullptr, nullptr},
    {"cell-names", kXlsx, [](const Attributes &a) { return a.addCellNames; }, nullptr, nullptr},
    {"average", kAllFormats, [](const Attributes &a) { return a.averageSeconds > 0; }, nullptr, nullptr},
    {"min-max", kAllFormats, [](const Attributes &a) { return a.averageMinMax; },
     [](const Attributes &a) { return a.averageSeconds > 0; }, "--average"},
    {"digits", kCsv, [](const Attributes &a) { return a.digits != Attributes().digits; }, nullptr, nullptr},
    {"encoding", kCsv, [](const Attributes &a) { return a.utf8; }, nullptr, nullptr},
    {"channels", kAllFormats, [](const Attributes &a) { return a.chosenChannels != Attributes().chosenChannels; },
     nullptr, nullptr},
    {"label", kAllFormats, [](const Attributes &a) { return !a.labels.isEmpty(); }, nullptr, nullptr},
};

const char kLabelText[] = "--label cannot hold the field separator, a quote or a line break";
// QT_TRANSLATE_NOOP only marks the text for the translation files; the pointer still leads to the
// English words, and whoever shows it has to translate it.
const char *const kLabelFormText =
    QT_TRANSLATE_NOOP("MainWindow", "A channel's label cannot hold the field separator, a quote or a line break");

// A label of a channel that is not written breaks nothing.
bool labelBreaksHeader(const Attributes &a)
{
    for (auto l = a.labels.constBegin(); l != a.labels.constEnd(); ++l) {
        // The key is tested before the shift because shifting by a negative or too large count is
        // undefined. With chosenChannels 5 (channels 0 and 2), key 2 gives 5 & 4, so its label is
        // checked, while key 1 gives 5 & 2 = 0 and is passed over.
        const bool written = l.key() >= 0 && l.key() < kChannelNumbers && (a.chosenChannels & (1u << l.key()));
        // checkLabel() accepts any label when the format is not CSV, so this needs no format test
        // of its own.
        if (written && !checkLabel(l.value(), a).ok())
            return true;
    }
    return false;
}

// Two options that cannot go together, whatever the format.
struct OptionConflict {
    // Gets the names as well as the values, since a value alone cannot tell a default from the
    // same value given outright.
    bool (*broken)(const Attributes &, const OptionNames &);
    const char *text;     // the command line's message
    const char *formText; // the window's, where a form can make the choice; nullptr otherwise
};

// These rows are tried after every row of kOptionRules has passed, so a condition here can count
// on the named options fitting the format.
const OptionConflict kOptionConflicts[] = {
    // An empty separator field: the command line refuses an empty --separator
    // as it reads it, so only a form can get here.
    {[](const Attributes &a, const OptionNames &) { return a.format == OutputFormat::Csv && a.separator == 0; },
     "--separator takes one character (\\t for a tab)",
     QT_TRANSLATE_NOOP("MainWindow", "Type the separator of the fields (\\t for a tab)")},
    // With the decimal comma an unnamed ',' becomes ';'; a named one is a mistake.
    {[](const Attributes &a, const OptionNames &n) {
         // A form cannot break this row: formOptionNames() names the separator only when it
         // differs from ','. That is why there is no form text.
         return a.decimalComma && a.separator == ',' && n.contains(QStringLiteral("separator"));
     },
     "--separator , cannot go with --decimal-comma: the comma is then the decimal mark "
     "(fields are separated by ';' unless another separator is given)",
     nullptr},
    {[](const Attributes &a, const OptionNames &n) {
         // No format test is needed. A separator named with another format than CSV was already
         // refused by its option rule, and formOptionNames() does not name it there.
         return a.timeFormat() == TimeFormat::DateTime && a.separator == ' ' && n.contains(QStringLiteral("separator"));
     },
     "--separator ' ' cannot go with --time datetime: a date and time holds a space",
     QT_TRANSLATE_NOOP("MainWindow", "A space cannot separate the fields of dates and times: choose another separator")},
    // --plot draws instead of converting, as --info and --stats describe.
    {[](const Attributes &, const OptionNames &n) {
         // plot-size, plot, info, stats and json have no row in kOptionRules, so formOptionNames()
         // cannot produce them and the rows about them carry no form text.
         return n.contains(QStringLiteral("plot-size")) && !n.contains(QStringLiteral("plot"));
     },
     "--plot-size needs --plot", nullptr},
    {[](const Attributes &, const OptionNames &n) {
         return n.contains(QStringLiteral("plot"))
             && (n.contains(QStringLiteral("info")) || n.contains(QStringLiteral("stats")) || n.contains(QStringLiteral("json")));
     },
     "--plot cannot go with --info, --stats or --json: it draws the range instead of describing it", nullptr},
    // The figures are those of the records, not of averaged rows.
    {[](const Attributes &, const OptionNames &n) {
         return n.contains(QStringLiteral("stats")) && n.contains(QStringLiteral("average"));
     },
     "--average cannot go with --stats: the figures are those of the records of the range", nullptr},
    {[](const Attributes &a, const OptionNames &) { return labelBreaksHeader(a); }, kLabelText, kLabelFormText},
};

bool applies(const OptionRule &rule, OutputFormat format)
{
    return (rule.formats & formatBit(format)) != 0;
}

// "--format csv or xlsx"
QString formatsText(Formats formats)
{
    QStringList keys;
    // The keys are listed in this order, whatever the bit order. A new format has to be added here
    // too, or messages will not mention it.
    for (const OutputFormat f : {OutputFormat::Csv, OutputFormat::Xlsx, OutputFormat::Mat, OutputFormat::H5})
        if (formats & formatBit(f))
            keys << QLatin1String(formatKey(f));
    return QStringLiteral("--format ") + keys.join(QStringLiteral(" or "));
}

// What names one output: its folder by device and inode (the resolved path
// where it cannot be looked up) and its name by bytes.
QByteArray outputKey(const QString &output)
{
    // Looks up the folder and not the file, because the output usually does not exist yet. As stat
    // follows links, "run.csv", "./run.csv" and a path through a symbolic link to the same folder
    // all give one key.
    const QFileInfo info(output);
    const QByteArray name = encodeFileName(info.fileName());
    struct stat st;
    if (::stat(encodeFileName(info.path()).constData(), &st) == 0)
        return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino)) + '/' + name;
    // The "path:" prefix keeps these keys apart from the ones above, which begin with a device
    // number.
    return "path:" + encodeFileName(QDir::cleanPath(info.absolutePath())) + '/' + name;
}

// The recordings a path names: the file itself, or the recordings directly
// inside a folder.
QStringList recordingsOf(const QString &path, RunPlan &plan)
{
    // A path that is not a folder is passed on unchecked; planRun() finds out whether it can be
    // read when it asks for the summary.
    if (!isFolder(path))
        return {path};
    QStringList odd;
    const QStringList found = recordingsInFolder(path, &odd);
    for (const QString &name : qAsConst(odd))
        plan.unnamed << path + QLatin1Char('/') + name;
    // A folder holding nothing but names that cannot be represented is reported through
    // plan.unnamed, not as empty.
    if (found.isEmpty() && odd.isEmpty())
        plan.emptyFolders << path;
    return found;
}

// Refuses each file whose output is another recording of the run (one kept
// under a .csv or .h5 name), before or after that one is read. A file of the
// run that is no recording (an earlier output named by a pattern such as
// run.*) may be replaced; the recording's own name is the conversion's to
// refuse, as it is for a single recording.
void refuseReplacedRecordings(RunPlan &plan)
{
    // Maps the key of each readable recording to its index, so that the refusal can name the
    // recording in danger. The map is filled completely before any output is looked up, otherwise
    // recordings later in the list would be missed.
    QHash<QByteArray, std::size_t> standing;
    for (std::size_t j = 0; j < plan.files.size(); ++j)
        if (plan.files[j].code == NoError)
            standing.insert(outputKey(plan.files[j].recording), j);
    for (PlannedFile &f : plan.files) {
        // A file already refused keeps its first reason.
        if (f.refusal != Refusal::None)
            continue;
        const auto other = standing.constFind(outputKey(f.output));
        // Say a run to CSV holds a.vorun and a recording named a.csv. The output of a.vorun has
        // the key of a.csv, which is not its own, so it is refused with a.csv as the replaced one.
        // The output of a.csv is a.csv itself, so the keys are equal and it is left alone here.
        if (other != standing.constEnd() && other.key() != outputKey(f.recording)) {
            f.refusal = Refusal::ReplacesRecording;
            f.replaced = plan.files[other.value()].recording;
        }
    }
}

} // namespace

// Walks the option rules first and the conflicts second, returning at the first problem. Names
// without a row in kOptionRules pass the first loop untouched and matter only to the conflicts.
OptionProblem checkOptions(const Attributes &options, const OptionNames &named)
{
    OptionProblem p;
    for (const OptionRule &rule : kOptionRules) {
        const QString name = QLatin1String(rule.name);
        // With --time relative and MAT, the name is present but set() is false, so the row is
        // skipped; --time datetime with MAT goes on and is refused below.
        if (!named.contains(name) || (rule.onlyValueCounts && !rule.set(options)))
            continue;
        // The format comes before the need: --time-zone with MAT is told that it applies to csv or
        // xlsx, not that it needs --time datetime, which MAT would refuse as well. formText stays
        // nullptr for both kinds of problem, because formOptionNames() only gives names that pass
        // both tests.
        if (!applies(rule, options.format)) {
            p.text = QStringLiteral("--%1 applies to %2").arg(name, formatsText(rule.formats));
            return p;
        }
        if (rule.needs && !rule.needs(options)) {
            p.text = QStringLiteral("--%1 needs %2").arg(name, QLatin1String(rule.needsText));
            return p;
        }
    }
    for (const OptionConflict &c : kOptionConflicts) {
        if (c.broken(options, named)) {
            p.text = QLatin1String(c.text);
            p.formText = c.formText;
            return p;
        }
    }
    return p;
}

OptionProblem checkPaths(const OptionNames &named, const QStringList &paths)
{
    OptionProblem p;
    // No path at all is refused just like two.
    if (named.contains(QStringLiteral("plot")) && paths.size() != 1)
        p.text = QStringLiteral("--plot draws one recording");
    return p;
}

OptionProblem checkLabel(const QString &label, const Attributes &options)
{
    OptionProblem p;
    // A label of a CSV header that holds the field separator, a quote or a
    // line break would break the header's fields.
    if (options.format != OutputFormat::Csv)
        return p;
    // Asks CsvSink for the separator in effect instead of reading options.separator, as the
    // decimal comma can turn ',' into ';'. The cast to uchar maps the byte to U+0000 to U+00FF
    // even where char is signed.
    const QChar separator = QChar(uchar(CsvSink::fieldSeparator(options)));
    if (label.contains(separator) || label.contains(QLatin1Char('"')) || label.contains(QLatin1Char('\n'))
        || label.contains(QLatin1Char('\r'))) {
        p.text = QLatin1String(kLabelText);
        p.formText = kLabelFormText;
    }
    return p;
}

OptionNames formOptionNames(const Attributes &options)
{
    OptionNames named;
    // An unmet need drops the name instead of raising a problem: a time zone other than UTC left
    // in a form while the time is relative is not named, so checkOptions() does not complain about
    // it. Rows without a set function, such as "absolute", are skipped.
    for (const OptionRule &rule : kOptionRules)
        if (applies(rule, options.format) && rule.set && rule.set(options) && (!rule.needs || rule.needs(options)))
            named.insert(QLatin1String(rule.name));
    return named;
}

bool optionApplies(const char *name, OutputFormat format)
{
    for (const OptionRule &rule : kOptionRules)
        if (qstrcmp(rule.name, name) == 0)
            return applies(rule, format);
    // An unknown name is a programming mistake: it stops a build with assertions on, and otherwise
    // counts as an option that does not apply.
    Q_ASSERT_X(false, "optionApplies", name);
    return false;
}

bool formatHasTimeText(OutputFormat format)
{
    return (kTimeText & formatBit(format)) != 0;
}

bool needsStartTime(const Attributes &options)
{
    return formatHasTimeText(options.format) && options.timeFormat() != TimeFormat::Relative;
}

quint8 heldChannels(const RunPlan &plan)
{
    quint8 mask = 0;
    // Goes by the read code and not by the refusal, so a recording refused for its start time or
    // its channels still counts. Masks 3 and 5 give 7: channels 0, 1 and 2.
    for (const PlannedFile &f : plan.files)
        if (f.code == NoError)
            mask |= f.summary.channelMask;
    return mask;
}

bool RunPlan::refuseIfTaken(std::size_t i, const std::vector<bool> &written)
{
    // Follows the links back through all earlier files with this output, not just the nearest. If
    // files 0, 2 and 5 share one, file 5 looks at 2 and then at 0, so it is refused even when 2
    // failed but 0 was written. Each link points to a lower index, so the walk ends at -1.
    for (int j = files[i].sameOutputAs; j >= 0; j = files[std::size_t(j)].sameOutputAs) {
        // `written` may be shorter than the plan; a file beyond its end counts as not written.
        if (std::size_t(j) < written.size() && written[std::size_t(j)]) {
            files[i].refusal = Refusal::SameOutput;
            return true;
        }
    }
    return false;
}

// Each recording gets an entry, refused or not, and passes the checks in a fixed order: readable,
// start time, channels. The first that fails sets the refusal and moves on to the next recording,
// so the fields filled by later steps keep their defaults.
RunPlan planRun(const PlanRequest &request)
{
    RunPlan plan;
    QStringList recordings;
    for (const QString &p : request.paths)
        recordings << (request.listFolders ? recordingsOf(p, plan) : QStringList{p});

    // Output key to the index of the latest file that has it.
    QHash<QByteArray, int> outputs;
    plan.files.reserve(std::size_t(recordings.size()));
    for (const QString &recording : qAsConst(recordings)) {
        // Asked before the entry is added, so a stopped plan ends with a file that was fully
        // looked at. The return also leaves out the closing look for replaced recordings, so its
        // refusals are not final.
        if (request.stop && request.stop()) {
            plan.stopped = true;
            return plan;
        }
        plan.files.emplace_back();
        // The reference is good only until the next emplace_back, so it must not be kept beyond
        // this turn of the loop.
        PlannedFile &f = plan.files.back();
        f.recording = recording;
        f.options = request.options;
        // Done on the file's own copy, so the conversion sees relative seconds for MAT and HDF5
        // while the run's options stay as given.
        if (!formatHasTimeText(f.options.format))
            f.options.setTimeFormat(TimeFormat::Relative);
        f.output = outputPathFor(recording, f.options.format, request.outputDir);
        // Reached by a folder when listFolders is false, as its path was then taken for a
        // recording.
        if (isFolder(recording)) {
            f.code = CantOpenFile;
            f.refusal = Refusal::Unreadable;
            continue;
        }
        QFile file(recording);
        RecordingHeader h;
        f.code = readSummary(file, h, f.summary);
        if (f.code) {
            f.refusal = Refusal::Unreadable;
            f.detail = headerRefusalReason(f.code, h, fileStamp(recording).size);
            continue;
        }
        // A description needs nothing beyond the summary, so a recording without a start time or
        // without the chosen channels is not refused here.
        if (request.describeOnly)
            continue;
        if (needsStartTime(request.options) && !hasStartTime(f.summary)) {
            f.refusal = Refusal::NoStartTime;
            continue;
        }
        QString channelProblem;
        // Only the problem text matters here, and just the kind of refusal is kept. refusalText()
        // repeats this call with the same mask and options to get the words again, so the options
        // of a file refused here must not be changed afterwards.
        chooseChannels(f.summary.channelMask, f.options, channelProblem);
        if (!channelProblem.isEmpty()) {
            f.refusal = Refusal::Channels;
            continue;
        }
        applySummary(f.options, f.summary);
        // Files refused above do not get this far, so they are not linked to as earlier writers of
        // an output.
        const QByteArray key = outputKey(f.output);
        const int index = int(plan.files.size()) - 1;
        // The old index has to be read before insert() overwrites it. Three files with one output
        // get -1, 0 and 1, the chain that refuseIfTaken() follows.
        f.sameOutputAs = outputs.value(key, -1);
        outputs.insert(key, index);
    }
    // Has to wait for the whole list, since an output may hit a recording that comes later. A run
    // that only describes writes no outputs.
    if (!request.describeOnly)
        refuseReplacedRecordings(plan);
    return plan;
}

bool parseWholeNumber(const QString &text, qint64 low, qint64 high, qint64 &value)
{
    bool ok = false;
    // toLongLong() reports failure for empty text, for "1.5" and for numbers too large for 64
    // bits. `value` is set only on success, so the caller's number survives a refusal.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < low || v > high)
        return false;
    value = v;
    return true;
}

namespace {

// Keep in step with the branches of parseOptionValue(): a name listed here without a branch there
// would be accepted and its value silently dropped.
const char *const kValueOptions[] = {"format", "separator", "time", "time-zone", "start", "length", "sheet-size",
                                     "max-sheets", "average", "digits", "encoding", "channels", "label"};

} // namespace

bool takesValue(const QString &name)
{
    for (const char *n : kValueOptions)
        if (name == QLatin1String(n))
            return true;
    return false;
}

// Judges one value by itself; whether it goes with the others is left to checkOptions(), as
// options may come in any order. The chain of names ends without an else, so an unknown name also
// returns the empty text that means accepted.
QString parseOptionValue(const QString &name, const QString &text, Attributes &a, const QString &spelled)
{
    qint64 v = 0;
    if (name == QLatin1String("format")) {
        if (!formatOfKey(text.trimmed().toLower(), &a.format))
            return spelled + QStringLiteral(" must be csv, xlsx, mat or h5");
    } else if (name == QLatin1String("separator")) {
        QString problem;
        // Unlike most other values, the text is passed on untrimmed, because a space can itself be
        // the separator.
        if (!CsvSink::parseSeparator(text, a.separator, problem))
            return spelled + QLatin1Char(' ') + problem;
    } else if (name == QLatin1String("time")) {
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("relative"))
            a.setTimeFormat(TimeFormat::Relative);
        else if (t == QLatin1String("absolute"))
            a.setTimeFormat(TimeFormat::Absolute);
        else if (t == QLatin1String("datetime"))
            a.setTimeFormat(TimeFormat::DateTime);
        else
            return spelled + QStringLiteral(" must be relative, absolute or datetime");
    } else if (name == QLatin1String("time-zone")) {
        const QString zone = text.trimmed();
        const bool local = zone.compare(QLatin1String("local"), Qt::CaseInsensitive) == 0;
        if (!timeZoneFor(zone).isValid()) {
            // "local" is a valid word, so the failure lies with the computer's setting; the
            // message shows TZ, when set, rather than calling the name unknown.
            if (local)
                return spelled + QStringLiteral(" local: this computer's time zone%1 is not known "
                                                "(give utc or an IANA name such as Europe/Kyiv)")
                                     .arg(qEnvironmentVariableIsSet("TZ")
                                              ? QStringLiteral(" (TZ=%1)").arg(QString::fromLocal8Bit(qgetenv("TZ")))
                                              : QString());
            return spelled + QStringLiteral(": no time zone named \"%1\" (give utc, local or an IANA name such as "
                                            "Europe/Kyiv)").arg(zone);
        }
        // Stored in one spelling because kOptionRules compares with "UTC" exactly: "utc" kept as
        // typed would look like a zone other than the default. Other names are kept as typed,
        // apart from the blanks around them.
        if (zone.compare(QLatin1String("utc"), Qt::CaseInsensitive) == 0)
            a.timeZone = QStringLiteral("UTC");
        else if (local)
            a.timeZone = QStringLiteral("local");
        else
            a.timeZone = zone;
    } else if (name == QLatin1String("start")) {
        if (!parseWholeNumber(text, 0, kMaxRangeSeconds, v))
            return spelled + QStringLiteral(" takes whole seconds from 0 to %1").arg(kMaxRangeSeconds);
        a.startSec = v;
    } else if (name == QLatin1String("length")) {
        // -1 means up to the end of the recording; 0 is accepted as a length.
        if (!parseWholeNumber(text, -1, kMaxRangeSeconds, v))
            return spelled + QStringLiteral(" takes -1 or whole seconds up to %1").arg(kMaxRangeSeconds);
        a.convertLength = v;
    } else if (name == QLatin1String("sheet-size")) {
        if (!parseWholeNumber(text, 1, kMaxRangeSeconds, v))
            return spelled + QStringLiteral(" takes whole seconds from 1 to %1").arg(kMaxRangeSeconds);
        a.sheetSize = qint32(v);
    } else if (name == QLatin1String("max-sheets")) {
        if (!parseWholeNumber(text, 1, 10000, v))
            return spelled + QStringLiteral(" takes a number from 1 to 10000");
        // The range check has already bounded the number, so the narrowing keeps its value.
        a.maxSheets = qint32(v);
    } else if (name == QLatin1String("average")) {
        bool ok = false;
        const double seconds = text.trimmed().toDouble(&ok);
        if (!ok || !(seconds >= 0 && seconds <= double(kMaxRangeSeconds)))
            return spelled + QStringLiteral(" takes seconds from 0 to %1").arg(kMaxRangeSeconds);
        a.averageSeconds = seconds;
    } else if (name == QLatin1String("digits")) {
        const QString t = text.trimmed().toLower();
        // Tested before the number, since "exact" would fail to parse as one.
        if (t == QLatin1String("exact"))
            a.digits = kExactDigits;
        else if (parseWholeNumber(t, 0, kMaxDecimals, v))
            a.digits = qint8(v);
        else
            return spelled + QStringLiteral(" takes a number of decimals from 0 to %1, or exact").arg(kMaxDecimals);
    } else if (name == QLatin1String("encoding")) {
        const QString t = text.trimmed().toLower();
        if (t != QLatin1String("utf-8") && t != QLatin1String("utf8") && t != QLatin1String("latin-1")
            && t != QLatin1String("latin1"))
            return spelled + QStringLiteral(" must be latin-1 or utf-8");
        // The four accepted spellings were checked above, so the prefix is enough to tell them
        // apart.
        a.utf8 = t.startsWith(QLatin1String("utf"));
    } else if (name == QLatin1String("channels")) {
        // A list given outright: each of its channels must be in a recording.
        if (!parseChannelList(text, a.chosenChannels))
            return spelled + QStringLiteral(" takes channel numbers from 0 to 7 separated by commas, such as 0,2");
        a.everyChosenChannel = true;
    } else if (name == QLatin1String("label")) {
        // One channel's name; the option is given once per channel.
        const int equals = text.indexOf(QLatin1Char('='));
        // Splits at the first '=', so "1=a=b" labels channel 1 as "a=b". Without any '=' the index
        // is -1 and this takes the whole text, which the test of equals below then refuses.
        const QString label = text.mid(equals + 1).trimmed();
        if (equals < 0 || !parseWholeNumber(text.left(equals), 0, 7, v) || label.isEmpty())
            return spelled + QStringLiteral(" takes a channel number from 0 to 7, '=' and a name, such as 1=Vcell");
        // A second label for the same channel replaces the first. Characters that would break a
        // CSV header are not looked for here, as the format and separator may still change;
        // checkOptions() does that.
        a.labels.insert(int(v), label);
    }
    return QString();
}

QString refusalText(const PlannedFile &file)
{
    switch (file.refusal) {
    case Refusal::Unreadable:
        // The detail follows the general error text after a colon, and is left out when there is
        // none.
        return QString::fromLatin1(errorText(file.code)) + (file.detail.isEmpty() ? QString() : QLatin1String(": ") + file.detail);
    case Refusal::NoStartTime:
        return QStringLiteral("no start time in this recording");
    case Refusal::Channels: {
        QString problem;
        chooseChannels(file.summary.channelMask, file.options, problem);
        return problem;
    }
    // planRun() does not set this one; it comes from refuseIfTaken() while the run is under way.
    case Refusal::SameOutput:
        return QStringLiteral("%1 was already written from another recording in this run").arg(file.output);
    case Refusal::ReplacesRecording:
        return QStringLiteral("the output would replace %1, a recording of this run").arg(file.replaced);
    // A file that is not refused gives an empty text.
    case Refusal::None:
        break;
    }
    return QString();
}

} // namespace vorun
