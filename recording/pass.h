#pragma once
// The conversion pass both writers share: header, duration, span, and the
// record walk with its stop rule, progress points and cancel checks.

#include "recording/format.h"
#include "recording/header.h"
#include "recording/span.h"

#include <QDateTime>
#include <QLocale>
#include <QVector>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class QFile;
struct Attributes;

namespace vorun {

// How the walk talks to whoever runs it: the window's progress dialog or the
// terminal bar, always on the thread that runs the pass. progress() is
// called after record 0 and after every 1000th record (in a walk in blocks,
// once per block, with the last such record of the block); canceled() right
// after each progress call and once before the walk.
class ConversionMonitor {
public:
    virtual ~ConversionMonitor() = default;
    virtual void progress(qint64 done, qint64 total) = 0;
    virtual bool canceled() = 0;
    // Once, when every row is written and the output is being stored (a
    // workbook's save), so the face can say so.
    virtual void saving() {}
    // During that store: the share of it done, 0..1 (1 last).
    virtual void savingProgress(double fraction) { Q_UNUSED(fraction) }
    // The locale of the numbers in the texts the conversion makes (the sizes
    // of a refusal for want of room): the window's interface language. By
    // default the fixed English form, which the machine's locale leaves as
    // it is, as every message of vorun-convert.
    virtual QLocale locale() const { return fixedLocale(); }
    static QLocale fixedLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }
};

// What the pass knows when the first record is due.
struct PassContext {
    RecordingHeader header;
    QVector<int> channelList;
    QDateTime base;      // null when absolute time stamps cannot be formed
    qint64 baseMs = 0;   // base as ms since the epoch (0 when null)
    double duration = 0.0;
    qint64 trailingBytes = 0; // after the last whole record (a cut recording)
    qint64 fileSize = -1;     // the recording's size when it was opened
    Span span;
    // Rows carry each channel's minimum and maximum after its value (the
    // averaging stage sets it for the writer behind it).
    bool minMax = false;
};

// A block's text. Growing it leaves the new bytes as they are rather than
// zeroing them: a formatter sizes it for the longest lines and writes every
// byte it keeps, and a buffer reused from block to block costs no pass over
// memory and no page faults.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U> &) noexcept
    {
    }
    template <typename U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
using BlockText = std::vector<char, UninitializedAllocator<char>>;

// Formats blocks of records into text, on a worker thread; each worker has
// its own, so a formatter keeps whatever state it likes.
class BlockFormatter {
public:
    virtual ~BlockFormatter() = default;
    // Puts the text of `count` records, each laid out as in the file but
    // with the chosen channels' values alone (time stamp, then the values;
    // recordBytes each), in out in place of what it held, sizing out to the
    // text. False when memory ran out.
    virtual bool format(const unsigned char *records, qint64 count, std::size_t recordBytes,
                        BlockText &out) = 0;
    // The non-zero values the last format() wrote as zero (too few decimals).
    virtual qint64 roundedToZero() const { return 0; }
};

// A writer fed by the walk: one record in, one line or one row out.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Before the first record; ctx.channelList names the values that each
    // record's cells hold. Returns 0 or an error code that fails the pass.
    virtual ErrorCode begin(const PassContext &ctx) = 0;
    // One record: cells[0] is the time stamp in seconds, cells[1..] the
    // values of the chosen channels in channel-list order. Returns 0 or an
    // error code.
    virtual ErrorCode record(const double *cells) = 0;
    // After the record's progress point: true ends the walk successfully.
    virtual bool endsWalk(double /*t*/) { return false; }
    // False: endsWalk() is never true, and the walk does not ask it. The
    // call per record is cheap where the walk can tell the default apart
    // (it skips it then); a sink made in a module of its own (the MAT and
    // HDF5 writers) carries its own copy of the default, which it cannot.
    virtual bool mayEndWalk() const { return true; }
    // Records that make one row of the output, counted from the span's
    // first record. The stop rule looks at each row's first record: the
    // first row whose first record lies past the duration is still output,
    // whole, and the walk ends after it. Blocks for workers hold whole rows.
    virtual qint64 recordsPerRow() const { return 1; }
    // After a walk that ran to its end or was canceled: flush. Returns 0 or
    // an error code (ignored after a cancel).
    virtual ErrorCode finish() { return NoError; }
    // Workers a walk in blocks (below) keeps busy at most for this sink: a
    // few format text faster than the pass's thread writes it, and more
    // only contend for CPUs and memory; a sink whose blocks leave next to
    // nothing to write (the figures of a range) may take every worker.
    virtual unsigned maxBlockWorkers() const { return 4; }
    // A sink whose blocks take a fraction of a millisecond to format: with
    // a worker for every CPU, the pass's thread formats blocks itself while
    // it waits for the oldest. A long block taken up so would hold the
    // writing back while the workers run out of room for more.
    virtual bool quickBlocks() const { return false; }
    // Records per block of a walk in blocks, counted from the span's first
    // record, for a sink whose blocks must be of a length of its own (the
    // chunks of a compressed HDF5 column); whole rows. 0: the walk's own
    // (BlockWalk::blockRecords).
    virtual qint64 blockRecords() const { return 0; }

    // A sink whose output is made of records alone (it never ends the walk
    // itself) may have long recordings formatted in blocks on the process's
    // workers: text, or whatever bytes the sink writes (the deflated chunks
    // of HDF5). Each call returns a formatter for one worker, and the
    // blocks' text then comes back in record order through writeText()
    // instead of record(), with the formatter's count of values written as
    // zero. Null: records one at a time. A block's text stays the sink's to
    // read until the next writeText() or endText(), which the walk calls
    // after the last block it writes (also when a cancel stops it).
    virtual std::unique_ptr<BlockFormatter> blockFormatter() { return nullptr; }
    virtual ErrorCode writeText(const char * /*data*/, std::size_t /*n*/, qint64 /*roundedToZero*/)
    {
        return NoError;
    }
    virtual ErrorCode endText() { return NoError; }
};

// How a walk over a sink with a block formatter is split: records per block
// (the monitor hears of progress and is asked about a cancel once per
// block), and the fewest records worth more than one thread. workers -1:
// as many as a conversion may use (with none to use, the blocks are
// formatted on the pass's thread); 0: records one at a time, the reference
// of the walk in blocks. Tests shrink these to reach the parallel walk with
// small recordings.
struct BlockWalk {
    qint64 blockRecords = 16000;
    qint64 minRecords = 64000;
    int workers = -1;
};
BlockWalk blockWalk();
void setBlockWalk(const BlockWalk &walk);

struct PassResult {
    bool ok = false;       // the pass ran to its end
    bool canceled = false; // the monitor asked to stop
    ErrorCode code = NoError; // when it failed
    qint64 records = 0;       // records handed to the sink
    bool endedEarly = false;  // the sink ended the walk before the span's last record
    // The stop rule ended the walk before the span's last record: the row
    // that begins with record `stampStop` of the span (counted from 0), whose
    // time stamp `stopStamp` lies past the duration, was the last output.
    // -1 when the walk was not cut so.
    qint64 stampStop = -1;
    double stopStamp = 0.0;
};

// Runs the pass over the recording in `file` (named, not open). A walk that
// hands no record to the sink fails with EmptyRange: an output of headers
// alone must not replace an earlier one; a recording that holds none of
// the chosen channels, or lacks one that must be in it (chooseChannels),
// fails with WrongNumberOfChannels. State is filled as the pass proceeds, so a caller sees the header copy even when
// the header was refused. The file is closed again on return.
PassResult runPass(QFile &file, const Attributes &options, RecordSink &sink,
                   ConversionMonitor *monitor, PassContext &state);

// The steps of the pass before the walk: opens the recording in `file`
// (named, not open), reads and checks its header and duration block and
// finds the span of the options' range; the caller owns the open file.
ErrorCode openSpan(QFile &file, const Attributes &options, PassContext &state);
// The same, and maps the span (nothing for an empty span). On
// success the caller owns the open file and the mapping (`map`, null for
// an empty span), which live until the file is unmapped or closed; state
// is filled as far as the steps got, as for runPass.
ErrorCode mapSpan(QFile &file, const Attributes &options, PassContext &state, uchar *&map);

// The records of a mapped span of `count` records that the walk hands on
// one by one: the stop rule ends them after the first record whose time
// stamp exceeds the duration (none when the duration is below 0). The time
// stamps are read under the fault guard: false when the span could not be
// read, a recording cut short under its mapping.
bool recordsBeforeStop(const uchar *spanData, qint64 recordBytes, qint64 count, double duration, qint64 &kept);
// The same rule over records in memory (a copy), read without the guard.
qint64 recordsBeforeStop(const uchar *records, qint64 recordBytes, qint64 count, double duration);

// The base of absolute time stamps: null unless absolute time was asked for
// and the recording (version 2 and up) carries a start time field.
QDateTime absoluteBase(const Attributes &options);

} // namespace vorun
