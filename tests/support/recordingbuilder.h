#pragma once
// Builds recording files byte by byte: any header, any records, broken ones
// too. Shared by the tests, the sample and the benchmarks.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <initializer_list>

class RecordingBuilder {
public:
    RecordingBuilder &version(qint32 v) { version_ = v; return *this; }
    RecordingBuilder &reserved(qint32 v) { reserved_ = v; return *this; }
    // Sets the count and the mask; the mask alone may disagree on purpose.
    RecordingBuilder &channels(qint8 count, quint8 mask) { channels_ = count; mask_ = mask; return *this; }
    RecordingBuilder &samplePeriod(qint16 p) { period_ = p; return *this; }
    RecordingBuilder &startTime(qint64 ms) { startTime_ = ms; return *this; }
    // Bytes 504..511 regardless of the version (start time field).
    RecordingBuilder &headerBytes(int offset, const QByteArray &bytes);

    // One record: the time stamp and `channels` values (missing ones are 0,
    // extra ones ignored).
    RecordingBuilder &record(double t, std::initializer_list<double> values = {});
    // n records at the sample period from t0, with values v_k = k * 0.25 + i * 0.001.
    RecordingBuilder &ramp(qint64 n, double t0 = 0.0);
    RecordingBuilder &rawRecordBytes(const QByteArray &bytes) { body_ += bytes; return *this; }
    RecordingBuilder &tail(const QByteArray &bytes) { tail_ = bytes; return *this; }

    qint64 recordSize() const { return (qint64(channels_) + 1) * 8; }
    double periodSeconds() const { return period_ * 1e-4; }

    QByteArray headerBlock() const;
    QByteArray bytes() const;
    bool writeTo(const QString &path) const;

private:
    qint32 version_ = 2;
    qint32 reserved_ = 0;
    qint8 channels_ = 3;
    quint8 mask_ = 0x07;
    qint16 period_ = 1;
    qint64 startTime_ = 0;
    QVector<QPair<int, QByteArray>> patches_;
    QByteArray body_;
    QByteArray tail_ = QByteArray(120, '\0');
};

// Writes the recording under a new name ("r1.vorun", "r2.vorun", ...) in
// `folder` and returns its path; a fixture that cannot be written ends the
// test run.
QString writeFixture(const RecordingBuilder &b, const QString &folder);

// Writes a recording of `records` records without holding it in memory:
// time stamps i * period, channel values from a few sines. Used for the
// sample and the benchmark inputs.
bool writeSyntheticRecording(const QString &path, qint64 records, qint8 channels, quint8 mask,
                             qint16 samplePeriod, qint64 startTimeMs, qint32 version = 2);
