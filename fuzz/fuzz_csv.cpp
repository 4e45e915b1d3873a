// Fuzz target: arbitrary bytes as a recording through the summary, the pass
// and the CSV writer, with options from the first bytes. The output is
// compared, byte for byte, with a plain reference conversion built from the
// toolkit's own formatting (QString::number, QDateTime), record by record.

#include "fuzz/fuzzinput.h"

#include "export/csvsink.h"
#include "export/timefield.h"

#include <QIODevice>
#include <QTimeZone>

#include <cmath>
#include <cstring>

namespace {

// Keeps what the writer outputs (inputs are small).
class Sink : public QIODevice {
public:
    QByteArray data;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *d, qint64 len) override
    {
        data.append(d, int(len));
        return len;
    }
};


// The text of a number, four decimals, with the decimal mark asked for.
QString numberText(double v, bool comma)
{
    QString s = QString::number(v, 'f', 4);
    if (comma)
        s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// A date and time stamp from the toolkit's own pieces: the stamp rounded by
// its fixed-point text, the moment converted by QDateTime; the number's text
// for a moment outside the years 1 to 9999.
QString dateText(double t, const QDateTime &base, const QTimeZone &zone, int decimals, bool comma)
{
    if (std::isfinite(t) && std::fabs(t) < 4e14) {
        const qint64 ticks = QString::number(t, 'f', decimals).remove(QLatin1Char('.')).toLongLong();
        const qint64 perMs = decimals == 4 ? 10 : 1;
        const qint64 ms = ticks / perMs - ((ticks % perMs) < 0 ? 1 : 0);
        qint64 moment = 0;
        if (!__builtin_add_overflow(base.toMSecsSinceEpoch(), ms, &moment)) {
            // The zone's offset at the moment, applied by hand: the toolkit's
            // own conversion between zones takes the wrong offset for some
            // moments before 1970 (Europe/Kyiv in 1943 came out an hour
            // early), while its offset for a UTC moment is right.
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(moment, Qt::UTC);
            const QDateTime local = utc.addSecs(zone.offsetFromUtc(utc));
            if (local.isValid() && local.date().year() >= 1 && local.date().year() <= 9999) {
                QString text = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(comma ? ',' : '.')
                    + local.toString(QStringLiteral("zzz"));
                if (decimals == 4)
                    text += QString::number(ticks - ms * perMs);
                return text;
            }
        }
    }
    return numberText(t, comma);
}

// The conversion as the rules state it, without any of the fast paths.
// False when the span is refused (a start past the records). `records`:
// how many records it holds once the stop rule is applied.
bool reference(const QByteArray &file, const Attributes &a, const vorun::RecordingHeader &h,
               QByteArray &out, qint64 &records)
{
    records = 0;
    const qint64 rs = (qint64(h.channels) + 1) * 8;
    const fuzz::ReferenceSpan ref = fuzz::referenceSpan(file, a, h);
    const double duration = ref.duration;
    const qint64 start = ref.start;
    const qint64 span = ref.bytes;
    if (span < 0)
        return false;
    const qint64 count = span / rs;

    const QVector<int> channels = vorun::channelListOf(h.channelMask);
    const QDateTime base = vorun::absoluteBase(a);
    const char sepByte = a.separator ? a.separator : ',';
    const QChar sep = QChar(uchar(sepByte == ',' && a.decimalComma ? ';' : sepByte));
    // Date and time needs the start time; without one, seconds.
    const bool dated = a.timeFormat() == TimeFormat::DateTime && !base.isNull();
    const bool relative = a.timeFormat() == TimeFormat::Relative || (a.timeFormat() == TimeFormat::DateTime && base.isNull());
    Attributes headerOptions = a;
    if (relative)
        headerOptions.setTimeFormat(TimeFormat::Relative);
    const QTimeZone zone = vorun::timeZoneFor(a.timeZone);
    const int decimals = a.samplePeriod > 0 && a.samplePeriod % 10 == 0 ? 3 : 4;
    QString text;
    if (a.addHeader)
        text += vorun::CsvSink::headerText(channels, headerOptions, base) + QLatin1Char('\n');
    double previous = 0.0;
    for (qint64 i = 0; i < count; ++i) {
        if (previous > duration)
            break;
        const qint64 at = start + i * rs;
        const double t = fuzz::doubleAt(file, at);
        previous = t;
        ++records;
        text += dated ? dateText(t, base, zone, decimals, a.decimalComma)
                      : relative ? numberText(t, a.decimalComma) : vorun::addTimeField(t, base, a.samplePeriod);
        for (int k = 1; k <= h.channels; ++k)
            text += sep + QLatin1Char(' ') + numberText(fuzz::doubleAt(file, at + 8 * k), a.decimalComma);
        text += QLatin1Char('\n');
    }
    out = text.toLatin1();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in = fuzz::parse(data, size);
    const QString path = fuzz::writeRecording(in.recording);
    if (!fuzz::summarize(path, in.options))
        return 0;

    // One input in eight goes through the walk in blocks on two workers, in
    // blocks of 1 to 61 records, so that it meets every odd recording.
    vorun::setBlockWalk({qint64(1 + size % 61), 0, size % 8 == 1 ? 2 : 0});

    Sink out;
    out.open(QIODevice::WriteOnly);
    vorun::CsvSink sink(out, in.options);
    QFile file(path);
    vorun::PassContext state;
    const vorun::PassResult r = vorun::runPass(file, in.options, sink, nullptr, state);
    fuzz::checkPass(r, state, in.recording.size());

    QByteArray expected;
    qint64 records = 0;
    const bool spanOk = reference(in.recording, in.options, state.header, expected, records);
    if (!spanOk) {
        if (r.ok || r.code != vorun::FileMappingError)
            fuzz::fail("a refused span converted");
        return 0;
    }
    if (records == 0) {
        if (r.ok || r.code != vorun::EmptyRange)
            fuzz::fail("a range without records was not refused");
        return 0;
    }
    if (!r.ok)
        fuzz::fail("a sound span failed");
    if (out.data != expected) {
        int at = 0;
        while (at < out.data.size() && at < expected.size() && out.data[at] == expected[at])
            ++at;
        std::fprintf(stderr, "output differs at byte %d\n  got:      %s\n  expected: %s\n", at,
                     out.data.mid(qMax(0, at - 40), 80).toPercentEncoding(" ,.:-").constData(),
                     expected.mid(qMax(0, at - 40), 80).toPercentEncoding(" ,.:-").constData());
        fuzz::fail("CSV differs from the reference conversion");
    }
    return 0;
}
