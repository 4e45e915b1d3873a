#pragma once
// What the MAT and HDF5 outputs hold: one double column for the time
// stamps ("time") and one per channel ("ch0", "ch1", ... by channel number;
// averaged rows with minima and maxima add "ch0_min", "ch0_max", ...), and
// beside them the facts a reader needs to make sense of the columns. Both
// formats use the same names, as attributes (HDF5) or as the fields of a
// struct "info" (MAT).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

struct Attributes;
struct SwapFileInfo;

namespace vorun {

struct PassContext;

struct OutputColumn {
    QByteArray name;
    int channel = -1; // -1 for the time
    QString unit;
    QString label; // the user's name of the channel; empty when none
};

struct OutputFacts {
    QVector<OutputColumn> columns; // in the order of a row's cells
    QVector<int> channels;  // channel numbers, ascending
    QStringList units;      // one per channel: "µA" for channel 0, "V" otherwise
    double samplePeriod = 0; // seconds
    QString startTime;      // ISO 8601 UTC with milliseconds; empty when none
    QString source;         // the recording's file name, without its folder (raw bytes as \xNN)
    double rangeStart = 0;  // seconds, as asked
    double rangeLength = -1; // seconds, as asked; -1 converts to the end
    double averageSeconds = 0; // the seconds of a row's records (whole records); 0 is off
    QString program;        // this program's name
    QString programVersion;
};

// The columns of rows of the channels (in channel-list order): "time",
// then "chN" for each, with minMax followed by "chN_min" and "chN_max";
// a channel's columns carry its label (" min", " max" added) where given.
QVector<OutputColumn> outputColumns(const QVector<int> &channels, bool minMax,
                                    const QMap<int, QString> &labels = {});

OutputFacts outputFacts(const PassContext &ctx, const Attributes &options, const QString &recording);

// The most rows the output gets: the span's records, or its averaged rows.
qint64 outputRows(const PassContext &ctx, const Attributes &options);

// The unit of a channel's values.
QString channelUnit(int channel);

// A recording's summary as the faces that scripts read give it (the JSON
// output, the Python module), under the names of export/jsonfacts.h.
struct SummaryFacts {
    qint32 version = 0;
    bool hasStartTime = false;
    qint64 startTimeMs = 0;  // ms since the epoch, UTC, when hasStartTime
    double duration = 0;     // s
    int channelCount = 0;
    QVector<int> channels;   // channel numbers, ascending
    QStringList units;       // one per channel, as channelUnit()
    double samplePeriod = 0; // s
    double sampleRate = 0;   // Hz; NaN for a period below 1
    qint64 recordCount = 0;  // whole records
    qint64 trailingBytes = 0; // after the last whole record
};

SummaryFacts summaryFacts(const SwapFileInfo &info);

// A channel's caption of a CSV header or a names row ("#1:V") with the
// user's label in place of its number ("Vcell:V").
QString withLabel(const QString &caption, int channel, const QString &label);

// The names of the facts, shared by both formats.
namespace fact {
constexpr const char *channels = "channels";
constexpr const char *units = "units";
constexpr const char *samplePeriod = "samplePeriod";
constexpr const char *startTime = "startTime";
constexpr const char *source = "source";
constexpr const char *rangeStart = "rangeStart";
constexpr const char *rangeLength = "rangeLength";
constexpr const char *averageSeconds = "averageSeconds"; // only when averaging
constexpr const char *program = "program";
constexpr const char *programVersion = "programVersion";
} // namespace fact

} // namespace vorun
