#pragma once
// The text of an absolute time stamp: "HH:mm:ss:" and the thousandths of the
// time stamp's fraction, zero-padded to a width set by the sample period.

#include <QDateTime>
#include <QString>

namespace vorun {

// Digits of the thousandths: 1 when p > 1000, 2 when p > 100, 3 when p > 10,
// 4 otherwise.
int timeFieldWidth(qint16 samplePeriod);

// The toolkit form, used outside the hot loop and as the reference of
// writeTimeField.
QString addTimeField(double t, const QDateTime &base, short samplePeriod);

// Writes the same text as addTimeField into out and returns its end. baseNull
// says that the base is null (no "HH:mm:ss" part); baseMs is the base in ms
// since the epoch. At most kMaxTimeFieldChars bytes are written.
constexpr int kMaxTimeFieldChars = 400;
char *writeTimeField(char *out, double t, qint64 baseMs, bool baseNull, int width);

} // namespace vorun
