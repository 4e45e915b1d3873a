#pragma once
// The summary of a recording: the first half of the conversion's road,
// stopping after the duration block.

#include "recording/header.h"
#include "recording/swapfileinfo.h"

#include <QString>

class QFile;

namespace vorun {

// Reads the summary of the recording in `file` (named, not open). Returns 0
// or the code of the failure; h receives the header copy as far as it was
// read. On a duration-block failure info stays valid with duration 0.
int readSummary(QFile &file, RecordingHeader &h, SwapFileInfo &info);

// The summary panel's text, captions translated in context "MainWindow"
// (English where no translator is installed). Empty for an invalid summary.
QString summaryText(const SwapFileInfo &info);

} // namespace vorun
