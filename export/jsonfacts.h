#pragma once
// The facts of a recording and of its figures as JSON objects, under the
// names every machine-readable face uses (the command line's --json, the
// Python module): snake case, times in ISO 8601 UTC, durations in seconds,
// sizes in bytes, every number a number, and null where a double is NaN or
// infinite (JSON has no such numbers; the counts of infinite values tell
// which).

#include "export/stats.h"
#include "recording/swapfileinfo.h"

#include <QJsonObject>
#include <QJsonValue>

namespace vorun {

namespace key {
// The summary.
constexpr const char *version = "version";
constexpr const char *startTime = "start_time";   // ISO 8601 UTC or null
constexpr const char *duration = "duration";      // s
constexpr const char *channelCount = "channel_count";
constexpr const char *channels = "channels";      // the channel numbers
constexpr const char *units = "units";            // one per channel
constexpr const char *samplePeriod = "sample_period"; // s
constexpr const char *sampleRate = "sample_rate"; // Hz
constexpr const char *recordCount = "record_count";
constexpr const char *trailingBytes = "trailing_bytes";
// A channel's figures.
constexpr const char *channel = "channel";
constexpr const char *count = "count";
constexpr const char *nanCount = "nan_count";
constexpr const char *posInfCount = "pos_inf_count";
constexpr const char *negInfCount = "neg_inf_count";
constexpr const char *min = "min";
constexpr const char *max = "max";
constexpr const char *mean = "mean";
constexpr const char *rms = "rms";
constexpr const char *sd = "sd";
constexpr const char *chargeUc = "charge_uc"; // channel 0 only
} // namespace key

// A double as JSON: itself, or null when it is NaN or infinite.
QJsonValue jsonNumber(double v);

// The summary's facts. A summary that was not read gives an empty object.
QJsonObject summaryJson(const SwapFileInfo &info);

// One channel's figures.
QJsonObject channelStatsJson(const ChannelStats &s);

} // namespace vorun
