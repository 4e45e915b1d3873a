/*
 * Passes gathered blocks to the subclass in row order and paces writeback; startColumns() must run
 * before the first record.
 */
#include "export/columnsink.h"

#include "export/h5file.h"

namespace vorun {

void ColumnSink::startColumns(int columns)
{
    columns_ = columns;
    blocks_.reset(new double[std::size_t(columns_) * kBlockRecords]);
    filled_ = 0;
    written_ = 0;
    untilWriteback_ = kWritebackBlocks;
}

ErrorCode ColumnSink::flush()
{
    const int n = filled_;
    filled_ = 0;
    if (n == 0)
        return NoError;
    if (const ErrorCode code = append(written_, n))
        return code;
    // Only after append() succeeds, so written_ counts stored rows alone.
    wrote(n);
    return NoError;
}

void ColumnSink::wrote(int n)
{
    written_ += n;
    // Counts calls, not rows: a short block counts as one.
    if (--untilWriteback_ == 0) {
        untilWriteback_ = kWritebackBlocks;
        startH5Writeback(file_);
    }
}

ErrorCode ColumnSink::finish()
{
    if (const ErrorCode code = flush()) {
        abandon();
        return code;
    }
    return close();
}

} // namespace vorun
