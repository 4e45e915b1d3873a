#include "export/columnsink.h"

namespace vorun {

void ColumnSink::startColumns(int values)
{
    columns_ = values + 1;
    blocks_.reset(new double[std::size_t(columns_) * kBlockRecords]);
    filled_ = 0;
    written_ = 0;
}

int ColumnSink::flush()
{
    const int n = filled_;
    filled_ = 0;
    if (n == 0)
        return NoError;
    const int code = append(written_, n);
    written_ += n;
    return code;
}

int ColumnSink::finish()
{
    if (const int code = flush()) {
        abandon();
        return code;
    }
    return close();
}

} // namespace vorun
