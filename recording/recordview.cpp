#include "recording/recordview.h"

#include "recording/mappedcopy.h"

namespace vorun {

RecordView::~RecordView()
{
    if (map_)
        file_.unmap(map_);
}

ErrorCode RecordView::open(const QString &path, const Attributes &options)
{
    file_.setFileName(path);
    if (const ErrorCode code = mapSpan(file_, options, state_, map_))
        return code;
    if (!recordsBeforeStop(map_, recordBytes(), state_.span.recordCount, state_.duration, count_))
        return FailedToRead;
    return count_ > 0 ? NoError : EmptyRange;
}

bool RecordView::copyTo(void *dst) const
{
    return count_ == 0 || copyFromMapping(dst, map_, std::size_t(bytes()));
}

} // namespace vorun
