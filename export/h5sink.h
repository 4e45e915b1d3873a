#pragma once
// The HDF5 writer: one chunked, growable dataset of doubles per column,
// written a block at a time, and the facts as attributes of the root group
// (each dataset carries its own unit, each channel its number too).

#include "export/columnsink.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

struct Attributes;

namespace vorun {

class H5Sink : public ColumnSink {
public:
    // Writes the file named `fileName` (bytes for the system; created or
    // truncated in begin()). `recording` names the source for the facts.
    // options.compress: shuffle and deflate each chunk.
    H5Sink(const QByteArray &fileName, const Attributes &options, const QString &recording);
    ~H5Sink() override;

    ErrorCode begin(const PassContext &ctx) override;

    // The deflate level of --compress, chosen on the benchmark recording.
    static constexpr int kDeflateLevel = 1;

protected:
    ErrorCode append(qint64 at, int n) override;
    ErrorCode close() override;
    void abandon() override;

private:
    bool closeSets();

    QByteArray fileName_;
    const Attributes &options_;
    QString recording_;
    bool compress_;
    std::int64_t file_ = -1; // hid_t
    std::int64_t sets_[kMaxColumns];
};

} // namespace vorun
