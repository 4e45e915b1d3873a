#pragma once
// The summary of a recording: the first half of the conversion's road,
// stopping after the duration block.

#include "recording/header.h"
#include "recording/span.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QString>

class QLocale;

class QFile;

namespace vorun {

// Reads the summary of the recording in `file` (named, not open). Returns 0
// or the code of the failure; h receives the header copy as far as it was
// read. On a duration-block failure info stays valid with duration 0.
ErrorCode readSummary(QFile &file, RecordingHeader &h, SwapFileInfo &info);

// A duration in whole seconds, truncated toward zero. A broken recording may
// carry any double in its duration block; NaN gives 0 and values beyond 64
// bits are clamped instead of an undefined conversion.
qint64 wholeSeconds(double seconds);

// Copies the summary into the options' recording fields; an invalid summary
// gives the values of an empty one (version 2, 3 channels, mask 1, period 1,
// duration 0, no start time).
void applySummary(Attributes &options, const SwapFileInfo &info);


// Why a start is refused (FileMappingError) when it lies past the recording's last
// record (`span` as computeSpan gave it for the start), told by the records
// and the sample period, not by the duration block, which a jumped time
// stamp may have made anything; translated in context "MainWindow": "the
// start (1000 s) lies past the last record, at 3.0001 s of sample time".
QString startPastEndReason(qint64 startSec, const Span &span, const RecordingHeader &h);

// Why a recording's header was refused, where the code's message alone
// misleads (translated in context "MainWindow"), or "": a file shorter than
// a header ("the file holds 300 bytes, less than a recording's 512-byte
// header"), a sample period of 0 or below ("the sample period is 0").
// `h` holds the fields as far as they were read.
QString headerRefusalReason(ErrorCode code, const RecordingHeader &h, qint64 fileSize);

// The note on a recording that does not end on a whole record (translated in
// context "MainWindow"): "the recording ends with N bytes that are not a
// whole record; it may be incomplete".
QString incompleteNote(qint64 trailingBytes);

// A warning on the time stamps of the recording in `file` (named, not
// open), from its first and last few records, translated in context
// "MainWindow": the last one is 0 (the duration is 0, so a conversion stops
// after the first records), or they do not increase (a conversion stops at
// the first record whose stamp lies past the duration). Empty when they
// look right or cannot be read.
QString stampWarning(QFile &file);

// The summary panel's text (with the note above for a cut recording), captions translated in context "MainWindow"
// (English where no translator is installed). Empty for an invalid summary.
// Without a locale the numbers and the start time take the fixed forms that
// vorun-convert --info prints; with one (the window's interface language),
// that language's decimal mark, day and month names and date order.
QString summaryText(const SwapFileInfo &info, const QLocale *locale = nullptr);

} // namespace vorun
