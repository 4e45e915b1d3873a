/*
 * Hands gathered rows to the derived class's append(), block by block; startColumns() must
 * allocate the blocks first.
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
    // Reset even when append() fails, so a further record() cannot write past the block.
    filled_ = 0;
    if (n == 0)
        return NoError;
    const ErrorCode code = append(written_, n);
    written_ += n;
    if (code == NoError && --untilWriteback_ == 0) {
        untilWriteback_ = kWritebackBlocks;
        startH5Writeback(file_);
    }
    return code;
}

ErrorCode ColumnSink::finish()
{
    // A failed last block skips close(); only abandon() runs.
    if (const ErrorCode code = flush()) {
        abandon();
        return code;
    }
    return close();
}

} // namespace vorun
