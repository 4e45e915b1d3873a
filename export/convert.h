#pragma once
// One conversion without a window: recording in, output file out, committed
// only when the pass succeeded. The command-line converter runs this.

#include "recording/pass.h"

#include <QString>

struct Attributes;

namespace vorun {

struct ConvertResult {
    bool ok = false;
    bool canceled = false;
    ErrorCode code = NoError;
    PassContext pass; // what the pass read (header, channel list, span)
};

// Writes `output` from `recording` with the options (CSV or XLSX by
// options.xlsx). An earlier file named `output` is replaced only on success;
// on cancel or failure it stays as it was and no partial file remains.
// Codes: those of the pass, 3 when the output cannot be created (or would
// be the recording itself), 4 when it cannot be saved, 6 on a write error.
// saveProgress: for XLSX, called with the fraction of the workbook stored
// while it is saved (the workbook's plain-function callback).
ConvertResult convertRecording(const QString &recording, const QString &output,
                               const Attributes &options, ConversionMonitor *monitor,
                               void (*saveProgress)(double) = nullptr);

} // namespace vorun
