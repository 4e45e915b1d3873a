#pragma once
// What a run will do, asked of one place by both faces: which options go
// together, which recordings the paths name, where each output goes, and
// which recordings are refused before any conversion (no start time for the
// chosen time, an output that another recording of the run writes).
//
// Adding an option: give it one row in kOptionRules (plan.cpp): its name as
// on the command line, the formats it applies to, when a form's values name
// it, and what it needs. A rule between two options is one row of
// kOptionConflicts. The command line passes the names it was given; the
// window passes formOptionNames(), so a rule the window cannot break (it
// greys the controls of other formats) is the command line's only. Nothing
// else is needed: the command line refuses a broken row with exit status 2.

#include "recording/attributes.h"
#include "recording/format.h"
#include "recording/swapfileinfo.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vorun {

// A set of output formats, one bit per format.
using Formats = unsigned;
constexpr Formats formatBit(OutputFormat f) { return 1u << unsigned(f); }
constexpr Formats kAllFormats = ~0u;

// The options a run was given, by their command-line names without the
// dashes ("header", "time-zone").
using OptionNames = QSet<QString>;

// Why options cannot go together. `text` is the command line's message
// ("--header applies to --format csv"); `formText`, where the window can
// make the same choice, is its message, marked for translation in context
// "MainWindow" (nullptr otherwise). An empty text: the options go together.
struct OptionProblem {
    QString text;
    const char *formText = nullptr;
    bool ok() const { return text.isEmpty(); }
};

// A whole number from low to high, blanks around it allowed.
bool parseWholeNumber(const QString &text, qint64 low, qint64 high, qint64 &value);

// The options that take a value, by their command-line names: format,
// separator, time, time-zone, start, length, sheet-size, max-sheets,
// average, digits, encoding, channels, label (once per channel). The others
// are flags.
bool takesValue(const QString &name);

// Reads the value of one such option, given as text, into options. Returns
// why it is refused, in the command line's words, with `spelled` (how the
// face names the option: "--start", or "start") in front ("--start takes
// whole seconds from 0 to 10000000"); empty when it is taken.
QString parseOptionValue(const QString &name, const QString &text, Attributes &options,
                         const QString &spelled);

// Checks the options against every row of the option rules: an option named
// with a format it does not apply to, an option without the one it needs,
// two options that contradict each other. The first broken rule is given.
OptionProblem checkOptions(const Attributes &options, const OptionNames &named);

// Why one channel's label cannot go with these options (a CSV header's
// label that holds the field separator, a quote or a line break), as
// checkOptions says it; ok() when it can. checkOptions asks it of the
// labels of the chosen channels.
OptionProblem checkLabel(const QString &label, const Attributes &options);

// Checks the paths a run with these options is given: a run that draws an
// image (--plot) takes one recording, as the image shows one.
OptionProblem checkPaths(const OptionNames &named, const QStringList &paths);

// The options a form names with these values: the ones of the chosen format
// whose value is not the default and whose needs are met (a form greys the
// others).
OptionNames formOptionNames(const Attributes &options);

// True when the time column of this format, with this time format, needs the
// recording's start time. MAT and HDF5 keep seconds whatever the time format.
bool needsStartTime(const Attributes &options);

// True when the format writes the time column as the time format says (CSV,
// XLSX); MAT and HDF5 always write seconds.
bool formatHasTimeText(OutputFormat format);

// True when the option (its command-line name, "header") applies to the
// format: a form enables its control for those formats only.
bool optionApplies(const char *name, OutputFormat format);

// Why a planned recording is not converted.
enum class Refusal {
    None,
    Unreadable,  // its summary could not be read (PlannedFile::code)
    NoStartTime, // the time format needs a start time the recording lacks
    Channels,    // the chosen channels are not in it (chooseChannels)
    SameOutput,  // an earlier recording of the run wrote the same output (refuseIfTaken)
    ReplacesRecording, // the output is another recording of the run (PlannedFile::replaced)
};

struct PlannedFile {
    QString recording;
    QString output;      // empty when refused before the output was named
    ErrorCode code = NoError;
    QString detail; // why the summary was refused, where the code alone misleads (headerRefusalReason)
    SwapFileInfo summary;
    Refusal refusal = Refusal::None;
    // The options of this file: the run's, with the recording's facts and the
    // time in seconds where the format has no time text.
    Attributes options;
    // The last earlier file of the run whose output is this one's, or -1.
    int sameOutputAs = -1;
    // The recording of the run that this file's output would replace
    // (Refusal::ReplacesRecording).
    QString replaced;
};

struct RunPlan {
    std::vector<PlannedFile> files;
    // Names in the folders that cannot be held as strings in this locale,
    // percent-encoded after their folder.
    QStringList unnamed;
    // Paths given that are folders without a recording.
    QStringList emptyFolders;
    // The stop callback ended the look at the files: `files` is incomplete.
    bool stopped = false;

    // Refuses file i (Refusal::SameOutput, true) when an earlier file with
    // the same output was written (`written[j]` for each earlier file j).
    // When the earlier one failed, this one may still write the output.
    bool refuseIfTaken(std::size_t i, const std::vector<bool> &written);
};

// The channels that the readable recordings of a plan hold between them
// (bit i: channel i); 0 when none of them reads.
quint8 heldChannels(const RunPlan &plan);

// How the plan is made.
struct PlanRequest {
    QStringList paths;   // recordings or folders, as given
    Attributes options;  // the run's options
    QString outputDir;   // empty: beside each recording
    // false: every path is a recording (a folder among them cannot be opened).
    bool listFolders = true;
    // Only the listing and the summaries (a run that describes, not converts).
    bool describeOnly = false;
    // Asked before each file is looked at; true ends the look.
    std::function<bool()> stop;
};

RunPlan planRun(const PlanRequest &request);

// The English text of a refusal, as the command line prints it after the
// recording's name.
QString refusalText(const PlannedFile &file);

} // namespace vorun
