#pragma once
// What a conversion with the given options will produce, told before it
// runs: the lines and size of a CSV, the rows and sheets of a workbook.

#include <QLocale>
#include <QString>
#include <QtGlobal>

struct Attributes;

namespace vorun {

struct OutputEstimate {
    bool valid = false;   // the recording was read
    bool pastEnd = false; // the range starts after the last record
    bool empty = false;   // the range holds no record (refused by the writers)
    QString channelProblem; // the chosen channels cannot be written (chooseChannels)
    bool xlsx = false;
    bool columns = false; // MAT or HDF5: a column of doubles per channel and the time
    qint64 rows = 0;      // CSV lines or workbook rows, header or names row included
    qint64 bytes = 0;     // CSV, MAT, HDF5: size of the output
    bool beforeCompression = false; // bytes is the size before the columns are compressed
    qint64 sheets = 0;    // XLSX: sheets the rows need, those the row limit adds included
    qint64 maxSheets = 0; // XLSX: sheets that will be written at most
    // Rows that the sheet limit leaves out, or nothing to convert at all.
    bool incomplete() const
    {
        return pastEnd || empty || !channelProblem.isEmpty() || (xlsx && sheets > maxSheets);
    }
};

// Reads the header, the range's first and last records and a sample of the
// records in between (a few thousand at most, whatever the recording's
// size), formats the sample as the CSV writer would (the chosen channels,
// digits and encoding) and scales it up. The
// options' recording fields need not be filled in; the file's header is
// used. rowLimit: the rows a sheet holds (0: the format's 1,048,576; tests
// give the workbook a smaller one).
OutputEstimate estimateOutput(const QString &recording, const Attributes &options, quint32 rowLimit = 0);

// The sheets that `rows` rows (the names row not counted) take when row j
// lies at time first + j × step: a sheet per sheetSize seconds from
// startSec, each row past a boundary ending its sheet, and each such sheet
// split again after every rowLimit rows. namesRow adds a row to the first
// sheet.
qint64 sheetsOf(qint64 rows, double first, double step, qint64 startSec, qint64 sheetSize, bool namesRow,
                quint32 rowLimit);

// "≈ 3,000,001 rows in 30 sheets; only the first 10 will be written",
// "≈ 3,000,001 lines, ≈ 104 MB", "≈ 600,001 rows, ≈ 19.2 MB before
// compression": translated in context "Estimate", numbers in the given
// locale. Empty when the estimate is not valid.
QString estimateText(const OutputEstimate &estimate, const QLocale &locale);

// A size with three significant digits and a decimal unit: "104 MB".
QString sizeText(qint64 bytes, const QLocale &locale);

} // namespace vorun
