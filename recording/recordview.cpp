/*
 * Keeps a range of a recording mapped so that its records can be read in place or copied out.
 * open() applies the stop rule to the mapping at once; openForCopy() leaves that to copyOut(),
 * which applies it to the copy.
 */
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
    if (const ErrorCode code = openForCopy(path, options))
        return code;
    if (!recordsBeforeStop(map_, recordBytes(), state_.span.recordCount, state_.duration, count_))
        return FailedToRead;
    return count_ > 0 ? NoError : EmptyRange;
}

ErrorCode RecordView::openForCopy(const QString &path, const Attributes &options)
{
    file_.setFileName(path);
    if (const ErrorCode code = mapSpan(file_, options, state_, map_))
        return code;
    count_ = state_.span.recordCount;
    return count_ > 0 ? NoError : EmptyRange;
}

ErrorCode RecordView::copyOut(void *dst)
{
    if (!copyTo(dst))
        return FailedToRead;
    // Must follow copyTo(), whose length comes from the count before the stop rule shortens it.
    count_ = recordsBeforeStop(static_cast<const uchar *>(dst), recordBytes(), count_, state_.duration);
    return count_ > 0 ? NoError : EmptyRange;
}

bool RecordView::copyTo(void *dst) const
{
    return count_ == 0 || copyFromMapping(dst, map_, std::size_t(bytes()));
}

} // namespace vorun
