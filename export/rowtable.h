#pragma once
// The rows an output would hold, gathered in memory instead of written:
// the same pass, range, stop rule and averaging as a conversion, so the
// same numbers, bit for bit, as the MAT and HDF5 columns.

#include "export/convert.h"
#include "export/outputfacts.h"

#include <vector>

namespace vorun {

struct RowTable {
    QVector<OutputColumn> columns; // as the MAT and HDF5 columns, in row order
    std::vector<double> values;    // row after row, columns.size() doubles each
    qint64 rows() const { return columns.isEmpty() ? 0 : qint64(values.size()) / columns.size(); }
};

// Reads the rows of `recording` with the options (range, averaging) into
// table. The result's code, detail and cancel are those of
// convertRecording; ok when the table holds the rows.
ConvertResult readRows(const QString &recording, const Attributes &options, ConversionMonitor *monitor,
                       RowTable &table);

} // namespace vorun
