#pragma once
// The summary of a recording: the first half of the conversion's road,
// stopping after the duration block.

#include "recording/header.h"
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


// Why a start is refused (code 9) when it lies past the recording's end,
// translated in context "MainWindow": "the start (9 s) lies past the end of
// the recording (3.0 s)".
QString startPastEndReason(qint64 startSec, double duration);

// The note on a recording that does not end on a whole record (translated in
// context "MainWindow"): "the recording ends with N bytes that are not a
// whole record; it may be incomplete".
QString incompleteNote(qint64 trailingBytes);

// The summary panel's text (with the note above for a cut recording), captions translated in context "MainWindow"
// (English where no translator is installed). Empty for an invalid summary.
// Without a locale the numbers and the start time take the fixed forms that
// vorun-convert --info prints; with one (the window's interface language),
// that language's decimal mark, day and month names and date order.
QString summaryText(const SwapFileInfo &info, const QLocale *locale = nullptr);

} // namespace vorun
