#pragma once
// The records of a range, mapped and kept mapped: what a script reads in
// place, without a copy. The same records as a conversion with the same
// range: header checks, whole records only, the range rule and the stop
// rule.

#include "recording/pass.h"

#include <QFile>

struct Attributes;

namespace vorun {

class RecordView {
public:
    RecordView() = default;
    RecordView(const RecordView &) = delete;
    RecordView &operator=(const RecordView &) = delete;
    ~RecordView();

    // Maps the range of the options (startSec, convertLength) of the
    // recording at `path` and reads every time stamp of it under the fault
    // guard to apply the stop rule, so that the pages were all readable
    // when it returns. Codes as runPass's: EmptyRange when the range holds
    // no record, FileMappingError for a start past the records,
    // FailedToRead when the file shrank under the mapping.
    ErrorCode open(const QString &path, const Attributes &options);

    // For a copy: maps the range as open() does but reads nothing yet;
    // count() is the span's records. copyOut() then copies them to dst
    // (bytes() long) under the fault guard and applies the stop rule to
    // the copy, so the range is read once: count() becomes the records
    // kept, at the start of dst. Codes as open()'s.
    ErrorCode openForCopy(const QString &path, const Attributes &options);
    ErrorCode copyOut(void *dst);

    // Header, channel list, duration and span as read by open().
    const PassContext &context() const { return state_; }
    // The first record of the range, laid out as in the file; valid until
    // the view is destroyed.
    const uchar *data() const { return map_; }
    qint64 count() const { return count_; }
    qint64 recordBytes() const { return recordSizeOf(state_.header.channels); }
    qint64 bytes() const { return count_ * recordBytes(); }

    // Copies the records to dst (bytes() long) under the fault guard;
    // false when the file shrank under the mapping since open().
    bool copyTo(void *dst) const;

private:
    QFile file_;
    uchar *map_ = nullptr;
    qint64 count_ = 0;
    PassContext state_;
};

} // namespace vorun
