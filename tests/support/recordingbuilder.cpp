/*
 * Puts recordings together as a 512-byte header, a body of doubles and a tail, either in memory
 * through the builder or streamed to disk for large ones. Header fields are laid out only when
 * headerBlock() runs, but record() and ramp() use the channel count and period at once, so those
 * must be set before records are added. Numbers are copied in the byte order of the machine.
 */
#include "tests/support/recordingbuilder.h"

#include <QFile>
#include <cmath>
#include <cstring>

namespace {
template <typename T>
void put(QByteArray &b, int offset, T v)
{
    std::memcpy(b.data() + offset, &v, sizeof v);
}
void appendDouble(QByteArray &b, double v)
{
    b.append(reinterpret_cast<const char *>(&v), sizeof v);
}
} // namespace

RecordingBuilder &RecordingBuilder::headerBytes(int offset, const QByteArray &bytes)
{
    patches_.append({offset, bytes});
    return *this;
}

RecordingBuilder &RecordingBuilder::record(double t, std::initializer_list<double> values)
{
    appendDouble(body_, t);
    auto it = values.begin();
    // Runs over the channel count, not the list, so the record keeps its size: with 3 channels,
    // {1.5} is stored as 1.5, 0, 0.
    for (int k = 0; k < channels_; ++k)
        appendDouble(body_, it != values.end() ? *it++ : 0.0);
    return *this;
}

RecordingBuilder &RecordingBuilder::ramp(qint64 n, double t0)
{
    for (qint64 i = 0; i < n; ++i) {
        // Multiplied out from i instead of summed up, so rounding errors do not build up over a
        // long ramp.
        appendDouble(body_, t0 + double(i) * periodSeconds());
        for (int k = 1; k <= channels_; ++k)
            appendDouble(body_, k * 0.25 + double(i) * 0.001);
    }
    return *this;
}

QByteArray RecordingBuilder::headerBlock() const
{
    QByteArray h(512, '\0');
    put(h, 0, version_);
    put(h, 4, reserved_);
    put(h, 8, channels_);
    put(h, 9, mask_);
    put(h, 10, period_);
    if (version_ >= 2)
        put(h, 504, startTime_);
    // Patches go in last and in the order they were added, so they override the fields above and
    // each other. Offset plus length must stay within the 512 bytes.
    for (const auto &p : patches_)
        std::memcpy(h.data() + p.first, p.second.constData(), size_t(p.second.size()));
    return h;
}

QByteArray RecordingBuilder::bytes() const
{
    return headerBlock() + body_ + tail_;
}

QString writeFixture(const RecordingBuilder &b, const QString &folder)
{
    // Counts over the whole process, so names do not repeat even between folders.
    static int n = 0;
    const QString path = folder + QStringLiteral("/r%1.vorun").arg(++n);
    if (!b.writeTo(path))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

bool RecordingBuilder::writeTo(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray b = bytes();
    return f.write(b) == b.size();
}

bool writeSyntheticRecording(const QString &path, qint64 records, qint8 channels, quint8 mask,
                             qint16 samplePeriod, qint64 startTimeMs, qint32 version)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    RecordingBuilder b;
    b.version(version).channels(channels, mask).samplePeriod(samplePeriod).startTime(startTimeMs);
    if (f.write(b.headerBlock()) != 512)
        return false;
    const double dt = samplePeriod * 1e-4;
    QByteArray chunk;
    chunk.reserve(1 << 20);
    for (qint64 i = 0; i < records; ++i) {
        const double t = double(i) * dt;
        appendDouble(chunk, t);
        if (channels > 0)
            appendDouble(chunk, 12.5 * std::sin(2 * M_PI * 50.0 * t) + 0.001 * double(i % 97));
        if (channels > 1)
            appendDouble(chunk, -3.3 + 0.75 * std::cos(2 * M_PI * 7.0 * t));
        if (channels > 2)
            appendDouble(chunk, 1.0 / (1.0 + double(i % 1000)));
        // Written out at each full MiB, which keeps memory use flat however many records are asked
        // for.
        if (chunk.size() >= (1 << 20)) {
            if (f.write(chunk) != chunk.size())
                return false;
            chunk.clear();
        }
    }
    // The tail goes out with the last partial chunk, so zero records still give a header and a
    // tail.
    chunk.append(QByteArray(120, '\0'));
    return f.write(chunk) == chunk.size();
}
