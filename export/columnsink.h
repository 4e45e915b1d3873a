#pragma once
// The common part of the writers that store columns rather than lines, in
// files of HDF5 (MAT 7.3 and HDF5): records are gathered into one block per
// column and handed on a block at a time, so memory stays the same however
// long the recording.

#include "recording/format.h"
#include "recording/pass.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

struct Attributes;

namespace vorun {

class ColumnSink : public RecordSink {
public:
    // Records per block, and so the length of each HDF5 chunk: 512 KiB per
    // column, large enough for the libraries' per-call costs to vanish.
    static constexpr int kBlockRecords = 1 << 16;
    // The time and each channel's value, minimum and maximum.
    static constexpr int kMaxColumns = 1 + 3 * kMaxChannels;

    ErrorCode record(const double *cells) final
    {
        double *slot = blocks_.get() + filled_;
        for (int k = 0; k < columns_; ++k)
            slot[k * kBlockRecords] = cells[k];
        if (++filled_ == kBlockRecords)
            return flush();
        return NoError;
    }

    ErrorCode finish() override;
    bool mayEndWalk() const final { return false; }

protected:
    // The file named `fileName` (bytes for the system), written by begin()
    // on; `recording` names the source for the facts.
    ColumnSink(const QByteArray &fileName, const Attributes &options, const QString &recording)
        : fileName_(fileName), options_(options), recording_(recording)
    {
    }

    // From begin(): `columns` columns (at most kMaxColumns), one per cell
    // of a row.
    void startColumns(int columns);
    // Column k (0: time, then the channels) holds n values that go at row
    // `at` of the output. Returns 0 or an error code.
    virtual ErrorCode append(qint64 at, int n) = 0;
    // After the last block: complete and close the file. Returns 0 or an
    // error code; a file that could not be completed is given up.
    virtual ErrorCode close() = 0;
    // Closes the file without completing it (after a failure).
    virtual void abandon() = 0;
    static constexpr int kWritebackBlocks = 8; // blocks between writeback starts

    // After n rows went to the file at rowsWritten() by a path of the
    // subclass's own (not through append()): counts them, and starts the
    // system's writeback as a block of append() does.
    void wrote(int n);
    qint64 rowsWritten() const { return written_; }

    const double *column(int k) const { return blocks_.get() + k * kBlockRecords; }
    int columnCount() const { return columns_; }

    const QByteArray fileName_;
    const Attributes &options_;
    const QString recording_;
    std::int64_t file_ = -1; // the HDF5 file (hid_t) while it is open

private:
    ErrorCode flush();

    std::unique_ptr<double[]> blocks_;
    int columns_ = 0;
    int filled_ = 0;
    qint64 written_ = 0;
    int untilWriteback_ = kWritebackBlocks;
};

} // namespace vorun
