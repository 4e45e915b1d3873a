#pragma once
// The options of one conversion: what the user chose (also the settings
// keys) and the facts of the recording copied from its summary.

#include <QMap>
#include <QString>
#include <QtGlobal>

// How the time column is written: the stamp in seconds, the time of day
// (HH:mm:ss:zzzz), or the full date and time in a chosen time zone.
enum class TimeFormat : qint8 { Relative = 0, Absolute = 1, DateTime = 2 };

// The output formats; their keys name them in the settings and on the
// command line, and are the outputs' suffixes.
enum class OutputFormat { Csv, Xlsx, Mat, H5 };

inline const char *formatKey(OutputFormat f)
{
    switch (f) {
    case OutputFormat::Xlsx: return "xlsx";
    case OutputFormat::Mat: return "mat";
    case OutputFormat::H5: return "h5";
    case OutputFormat::Csv: break;
    }
    return "csv";
}

// The format of a key (exact, lower case); false for none.
inline bool formatOfKey(const QString &key, OutputFormat *f)
{
    for (const OutputFormat g : {OutputFormat::Csv, OutputFormat::Xlsx, OutputFormat::Mat, OutputFormat::H5})
        if (key == QLatin1String(formatKey(g))) {
            *f = g;
            return true;
        }
    return false;
}

// Attributes::digits for every digit of each value.
constexpr qint8 kExactDigits = -1;

struct Attributes {
    // User options, also the settings keys.
    QString path;
    QString outputFolder; // the window's outputs go here; empty: beside the recording
    OutputFormat format = OutputFormat::Csv;
    bool compress = false; // HDF5: shuffle and deflate the columns
    qint32 sheetSize = 100;
    qint32 maxSheets = 10;
    bool addCellNames = false;
    char separator = ',';
    bool addHeader = false;
    qint64 startSec = 0;
    qint64 convertLength = -1; // seconds; -1 (or below) converts to the end
    double averageSeconds = 0.0; // rows of means over this many seconds; 0 is off
    bool averageMinMax = false;  // with averaging: each mean's minimum and maximum
    QString timeZone = QStringLiteral("UTC"); // "UTC", "local" or an IANA name
    bool decimalComma = false;                // CSV: ',' as the decimal mark
    // CSV: decimals of the values, 0 to 17, or kExactDigits: the shortest
    // text that reads back to the same double.
    qint8 digits = 4;
    bool utf8 = false; // CSV: the text in UTF-8, the header after a byte-order mark
    // The channel numbers written (bit i: channel i), in the header's order.
    // With everyChosenChannel each must be in the recording (a list given
    // on the command line); otherwise those of the recording that are
    // chosen are written, and at least one must be.
    quint8 chosenChannels = 0xFF;
    bool everyChosenChannel = false;
    QMap<int, QString> labels; // a channel's name in place of "#N"
    // Copied from the summary.
    qint32 version = 1;
    qint8 channels = 3;
    quint8 channelMask = 0x01;
    qint16 samplePeriod = 1;
    qint64 duration = -1;
    qint64 startTime = 0;

    // How the time column is written (the settings keep it as relativeTime
    // and timeFormat).
    TimeFormat timeFormat() const { return timeFormat_; }
    void setTimeFormat(TimeFormat format) { timeFormat_ = format; }

private:
    TimeFormat timeFormat_ = TimeFormat::Relative;
};
