#pragma once
// The MAT writer: a MATLAB 7.3 file (HDF5 inside, no size limit) with one
// double column vector per column, appended a block at a time, and the
// facts in a struct "info".

#include "export/columnsink.h"
#include "export/outputfacts.h"

#include <QVector>

struct _mat_t;
struct matvar_t;

namespace vorun {

class MatSink : public ColumnSink {
public:
    // Creates or truncates the file in begin().
    MatSink(const QByteArray &fileName, const Attributes &options, const QString &recording);
    ~MatSink() override;

    ErrorCode begin(const PassContext &ctx) override;

protected:
    ErrorCode append(qint64 at, int n) override;
    ErrorCode close() override;
    void abandon() override;

private:
    void freeVars();
    bool putLabels(std::int64_t file) const;

    _mat_t *mat_ = nullptr;
    matvar_t *vars_[kMaxColumns] = {};
    QVector<OutputColumn> columns_;
};

} // namespace vorun
