#pragma once
// Where the output of a recording goes: beside it (or in a chosen folder),
// named after the recording without its last suffix.

#include "recording/attributes.h"

#include <QString>

namespace vorun {

// run.1.vorun -> run.1.csv (or .xlsx, .mat, .h5). outputDir empty: the
// recording's own folder, as given (not made absolute).
QString outputPathFor(const QString &recording, OutputFormat format, const QString &outputDir = QString());

// True when writing `output` would replace the recording itself.
bool isSameFile(const QString &recording, const QString &output);

// Why no output may be written at `output` (translated, context
// "MainWindow"), or empty when it may: it is the recording itself, or a
// folder that no file could replace. Both are refused before any conversion
// work with CantCreateOutputFile.
QString forbiddenOutputReason(const QString &recording, const QString &output);

// The image format a plot is saved in by the name's suffix, in any letter
// case: "png", "svg" or "pdf"; nullptr for any other name.
const char *imageFormatOf(const QString &path);

} // namespace vorun
