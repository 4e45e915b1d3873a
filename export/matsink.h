#pragma once
// The MAT writer: a MATLAB 7.3 file (HDF5 inside, no size limit) with one
// double column vector per column, appended a block at a time, and the
// facts in a struct "info".

#include "export/columnsink.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct Attributes;
struct _mat_t;
struct matvar_t;

namespace vorun {

class MatSink : public ColumnSink {
public:
    // Writes the file named `fileName` (bytes for the system; created or
    // truncated in begin()). `recording` names the source for the facts.
    MatSink(const QByteArray &fileName, const Attributes &options, const QString &recording);
    ~MatSink() override;

    ErrorCode begin(const PassContext &ctx) override;

protected:
    ErrorCode append(qint64 at, int n) override;
    ErrorCode close() override;
    void abandon() override;

private:
    void freeVars();

    QByteArray fileName_;
    const Attributes &options_;
    QString recording_;
    _mat_t *mat_ = nullptr;
    std::int64_t file_ = -1; // the HDF5 file inside, hid_t
    matvar_t *vars_[kMaxColumns] = {};
};

} // namespace vorun
