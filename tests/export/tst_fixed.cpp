// The four-decimal number text against the toolkit's own: its quirks one by
// one, then tens of millions of values compared with QString::number, and
// with the formatter's earlier, step-by-step text (tests/support), byte for
// byte with either decimal mark.

#include "export/fixedformat.h"
#include "export/fixedlines.h"
#include "tests/support/fixed4reference.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace vorun;

namespace {

// Under AddressSanitizer, as the suite runs it (full stack unwinding on
// every allocation), each toolkit text costs some 20 us; the instrumented
// run compares every 256th value (memory faults show on any of them), the
// plain build all of them.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kThinning = 256;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int kThinning = 256;
#else
constexpr int kThinning = 1;
#endif
#else
constexpr int kThinning = 1;
#endif

// Copies the bytes with memcpy, since reading a double through an integer pointer would break the
// aliasing rules. The pattern keeps what comparing values loses: the sign of zero and the payload
// of a NaN.
quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// The inverse of bitsOf(). Any 64-bit pattern is accepted, so the result may be subnormal,
// infinite or NaN; callers that want finite numbers choose the exponent bits themselves.
double fromBits(quint64 b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// The length comes from the returned end pointer, so nothing here depends on a terminating zero
// byte.
QString ours(double v)
{
    char buf[kMaxFixed4Chars + 1];
    const char *end = formatFixed4(v, buf);
    return QString::fromLatin1(buf, int(end - buf));
}

// Compares values with the toolkit and keeps the first few mismatches.
class Comparer
{
public:
    void check(double v)
    {
        ++count_;
        const char *end = formatFixed4(v, buf_);
        const int n = int(end - buf_);
        if (n > kMaxFixed4Chars) {
            note(v, QStringLiteral("(longer than kMaxFixed4Chars)"));
            return;
        }
        const QString expected = QString::number(v, 'f', 4);
        // Text is compared, not numbers, so NaN needs no special case although it never equals
        // itself.
        if (expected != QLatin1String(buf_, n))
            note(v, expected);
    }

    qint64 count() const { return count_; }
    qint64 failures() const { return failures_; }
    QString report() const { return report_; }

private:
    void note(double v, const QString &expected)
    {
        // Counts every mismatch but words only the first ten: after 1000 failures the report still
        // has ten lines. The bits are printed because neighbouring doubles can share one
        // four-decimal text.
        if (++failures_ <= 10)
            report_ += QStringLiteral("\n  0x%1: toolkit %2, ours %3")
                           .arg(bitsOf(v), 16, 16, QLatin1Char('0'))
                           .arg(expected, ours(v));
    }

    char buf_[kMaxFixed4Chars + 64];
    qint64 count_ = 0;
    qint64 failures_ = 0;
    QString report_;
};

// A value of one of the kinds of sameAsReference (any bit pattern, near
// ties, near powers of ten, near powers of two, huge, tiny, zeros and
// typical readings).
double sample(int kind, QRandomGenerator64 &rng)
{
    const quint64 r = rng.generate();
    const quint64 sign = r & (quint64(1) << 63);
    const double unit = double((r >> 1) & ((quint64(1) << 53) - 1)) * 0x1p-53; // [0, 1)
    double v = 0.0;
    switch (kind) {
    case 0:
        v = fromBits(r);
        break;
    case 1: { // k + 1/2 at the fourth decimal, and its neighbours
        const double k = std::floor(unit * std::pow(10.0, rng.bounded(13)));
        v = (k + 0.5) / 1e4;
        const int steps = int(rng.bounded(7)) - 3;
        for (int s = 0; s < steps; ++s)
            v = std::nextafter(v, HUGE_VAL);
        for (int s = 0; s > steps; --s)
            v = std::nextafter(v, 0.0);
        break;
    }
    case 2: // 10^k and 10^k - 10^-4 (k -8 to 16), a few steps either side
    case 3: { // 2^k (k -24 to 60), where the paths meet, a few steps either side
        const int k = kind == 2 ? int(rng.bounded(25)) - 8 : int(rng.bounded(85)) - 24;
        v = kind == 2 ? std::pow(10.0, k) : std::ldexp(1.0, k);
        if (kind == 2 && (r & 2))
            v -= 1e-4;
        const quint64 steps = rng.bounded(9);
        v = fromBits(bitsOf(v) + steps - 4);
        break;
    }
    case 4: // 2^26 to the largest doubles
        v = fromBits(((quint64(1023 + 26) + rng.bounded(2047 - 1023 - 26)) << 52) | (r & 0xFFFFFFFFFFFFFull));
        break;
    case 5: // subnormals to 2^-10
        v = fromBits((quint64(rng.bounded(1023 - 10)) << 52) | (r & 0xFFFFFFFFFFFFFull));
        break;
    default: // signed zeros, and values as instruments write them
        v = (r & 6) == 0 ? 0.0 : unit * std::pow(10.0, int(rng.bounded(10)) - 2);
        break;
    }
    return fromBits(bitsOf(v) | sign);
}

#define VERIFY_COMPARER(c)                                                                                            \
    do {                                                                                                              \
        qInfo("%lld values compared", (c).count());                                                                   \
        QVERIFY2((c).failures() == 0,                                                                                 \
                 qPrintable(QStringLiteral("%1 of %2 values differ:").arg((c).failures()).arg((c).count()) +         \
                            (c).report()));                                                                           \
    } while (0)

} // namespace

class TestFixed : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cases_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        const QString fromToolkit; // rows too long to spell out

        QTest::newRow("zero") << 0.0 << "0.0000";
        QTest::newRow("negative zero has no sign") << -0.0 << "0.0000";
        QTest::newRow("negative rounding to zero keeps its sign") << -0.00004 << "-0.0000";
        QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "0.0000";
        QTest::newRow("negative subnormal") << -std::numeric_limits<double>::denorm_min() << "-0.0000";
        QTest::newRow("smallest normal") << DBL_MIN << "0.0000";
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("negative nan") << -std::numeric_limits<double>::quiet_NaN() << "nan";
        QTest::newRow("signalling nan") << std::numeric_limits<double>::signaling_NaN() << "nan";
        QTest::newRow("inf") << std::numeric_limits<double>::infinity() << "inf";
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity() << "-inf";

        // Exact ties (odd multiples of 1/32) round away from zero.
        QTest::newRow("tie 1/32") << 0.03125 << "0.0313";
        QTest::newRow("tie -1/32") << -0.03125 << "-0.0313";
        QTest::newRow("tie 3/32") << 0.09375 << "0.0938";
        QTest::newRow("tie 31/32") << 0.96875 << "0.9688";
        QTest::newRow("tie 123456.78125") << 123456.78125 << "123456.7813";
        QTest::newRow("tie -999999.96875") << -999999.96875 << "-999999.9688";
        QTest::newRow("tie at 2^47") << 140737488355328.03125 << "140737488355328.0313";

        // Decimal boundaries are never exact doubles: the binary value decides.
        QTest::newRow("0.00005 lies above") << 0.00005 << "0.0001";
        QTest::newRow("-0.00005 lies above") << -0.00005 << "-0.0001";
        QTest::newRow("just below 0.00005") << std::nextafter(0.00005, 0.0) << "0.0000";
        QTest::newRow("0.00015 lies below") << 0.00015 << "0.0001";
        QTest::newRow("0.00025 lies above") << 0.00025 << "0.0003";
        QTest::newRow("99999.99995 lies below") << 99999.99995 << "99999.9999";

        QTest::newRow("carry 9.99995") << 9.99995 << "10.0000";
        QTest::newRow("carry -9.99995") << -9.99995 << "-10.0000";
        QTest::newRow("carry 0.99995") << 0.99995 << "1.0000";
        // Where the short path's steps by exponent change: a carry to a
        // power of two (one digit more than the exponent shows), the last
        // magnitude below 2^26, and the first exponents with a whole part
        // of 0 and with nothing but zeros.
        QTest::newRow("carry to 2^20") << 1048575.99996 << "1048576.0000";
        QTest::newRow("carry to -2^20") << -1048575.99996 << "-1048576.0000";
        QTest::newRow("below 2^26 carries to it") << std::nextafter(67108864.0, 0.0) << "67108864.0000";
        QTest::newRow("2^-11") << 0.00048828125 << "0.0005";
        QTest::newRow("-2^-15") << -0.000030517578125 << "-0.0000";
        QTest::newRow("plain 2") << 2.0 << "2.0000";
        QTest::newRow("rounds 12345.67891") << 12345.67891 << "12345.6789";
        QTest::newRow("rounds 1.23456") << 1.23456 << "1.2346";
        QTest::newRow("negative half") << -0.5 << "-0.5000";

        QTest::newRow("2^52 - 1/2") << 4503599627370495.5 << "4503599627370495.5000";
        QTest::newRow("2^53") << 9007199254740992.0 << "9007199254740992.0000";
        QTest::newRow("2^53 + 2") << 9007199254740994.0 << "9007199254740994.0000";
        QTest::newRow("2^64 / 10^4") << 1844674407370955.25 << "1844674407370955.2500";
        QTest::newRow("2^64") << 18446744073709551616.0 << "18446744073709551616.0000";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000.0000";
        QTest::newRow("1e22") << 1e22 << "10000000000000000000000.0000";
        QTest::newRow("1e23 is not exact") << 1e23 << "99999999999999991611392.0000";
        QTest::newRow("1e300") << 1e300 << fromToolkit;
        QTest::newRow("DBL_MAX") << DBL_MAX << fromToolkit;
        QTest::newRow("-DBL_MAX") << -DBL_MAX << fromToolkit;
    }
    void cases()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        const QString toolkit = QString::number(value, 'f', 4);
        if (!text.isNull())
            QCOMPARE(toolkit, text); // the toolkit still behaves as described
        QCOMPARE(ours(value), toolkit);
    }

    void longestText()
    {
        char buf[kMaxFixed4Chars + 16];
        const char *end = formatFixed4(-DBL_MAX, buf);
        // A sign, 309 integer digits, the mark and four decimals make 315 characters. The test
        // asks for equality, so a constant that is too generous fails as well as one that is too
        // small.
        QCOMPARE(int(end - buf), kMaxFixed4Chars);
    }

    // Every odd multiple of 1/32 in (-10^6, 10^6): all the exact ties at
    // the fifth decimal in the range of the instruments.
    void ties()
    {
        Comparer c;
        // The start is odd and the step even, so k stays odd: 32,000,000 values in the plain
        // build, 125,000 with a thinning of 256. k fits in 25 bits and the divisor is a power of
        // two, so the quotient is exact.
        for (qint64 k = -32000000 + 1; k < 32000000; k += 2 * kThinning)
            c.check(double(k) / 32.0);
        VERIFY_COMPARER(c);
    }

    void randomValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::newRow("typical range") << 0 << 6000000;
        QTest::newRow("short decimals") << 1 << 4000000;
        QTest::newRow("near ties") << 2 << 6000000;
        QTest::newRow("magnitudes up to 2^70") << 3 << 6000000;
        QTest::newRow("any bit pattern") << 4 << 150000;
    }
    void randomValues()
    {
        QFETCH(int, kind);
        QFETCH(int, count);
        QRandomGenerator64 rng(0x5eed0000u + quint32(kind));
        Comparer c;
        count /= kThinning;
        for (int i = 0; i < count; ++i) {
            const quint64 r = rng.generate();
            const double sign = (r & 1) ? -1.0 : 1.0;
            const double unit = double(r >> 11) * 0x1p-53; // [0, 1)
            switch (kind) {
            case 0: // currents, voltages, time stamps
                c.check(sign * unit * std::pow(10.0, rng.bounded(7)));
                break;
            case 1: { // a few decimal digits, as instruments store them
                const double digits = double(rng.bounded(1000000000u));
                c.check(sign * digits / std::pow(10.0, rng.bounded(10)));
                break;
            }
            case 2: { // the neighbours of k + 1/2 at the fourth decimal
                const double k = std::floor(unit * std::pow(10.0, rng.bounded(15)));
                double v = (k + 0.5) / 1e4;
                const int steps = int(rng.bounded(5)) - 2;
                for (int s = 0; s < steps; ++s)
                    v = std::nextafter(v, HUGE_VAL);
                for (int s = 0; s > steps; --s)
                    v = std::nextafter(v, 0.0);
                c.check(sign * v);
                break;
            }
            case 3: { // random exponent from 2^-60 to 2^70, random mantissa
                const quint64 exponent = 1023 - 60 + rng.bounded(131);
                c.check(fromBits((r & 0x800FFFFFFFFFFFFFull) | (exponent << 52)));
                break;
            }
            default:
                c.check(fromBits(r));
                break;
            }
        }
        VERIFY_COMPARER(c);
    }
    // Tens of millions of values against the earlier text, with either
    // mark: the same bytes, the same length, and nothing written past the
    // room the formatter is given.
    void sameAsReference_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<char>("mark");
        const char *kinds[] = {"any bit pattern", "near ties", "near powers of ten", "near powers of two",
                               "huge", "tiny", "zeros and typical readings"};
        for (int kind = 0; kind < 7; ++kind) {
            QTest::newRow(qPrintable(QStringLiteral("%1, point").arg(QLatin1String(kinds[kind])))) << kind << '.';
            QTest::newRow(qPrintable(QStringLiteral("%1, comma").arg(QLatin1String(kinds[kind])))) << kind << ',';
        }
    }
    void sameAsReference()
    {
        QFETCH(int, kind);
        QFETCH(char, mark);
        QRandomGenerator64 rng(0xfa570000u + quint32(kind) * 2 + (mark == ','));
        const int count = 1000000 / (kThinning > 1 ? 16 : 1);
        char expected[kMaxFixed4Chars + 16];
        char got[kMaxFixed4Chars + 16];
        qint64 failures = 0;
        QString report;
        for (int i = 0; i < count; ++i) {
            const double v = sample(kind, rng);
            std::memset(got, 0x55, sizeof got);
            const char *expectedEnd = reference::formatFixed4(v, expected, mark);
            const char *gotEnd = formatFixed4(v, got, mark);
            const int n = int(expectedEnd - expected);
            bool same = gotEnd - got == n && std::memcmp(got, expected, size_t(n)) == 0;
            for (int b = kMaxFixed4Chars; b < int(sizeof got); ++b)
                same = same && got[b] == 0x55;
            if (!same && ++failures <= 10)
                report += QStringLiteral("\n  0x%1: earlier %2, now %3")
                              .arg(bitsOf(v), 16, 16, QLatin1Char('0'))
                              .arg(QLatin1String(expected, n), QLatin1String(got, int(gotEnd - got)));
        }
        qInfo("%d values compared", count);
        QVERIFY2(failures == 0, qPrintable(QStringLiteral("%1 of %2 values differ:").arg(failures).arg(count) + report));
    }

    // Lines of cells, several at a time where the processor can: the text of
    // formatFixed4 cell by cell with the separators and line feeds, and the
    // count of values written as zero, for every way of the writer this
    // processor has (the fastest, AVX-512, AVX2 and the scalar one); lines
    // of one to ten cells, separators of one and two bytes, either mark,
    // cells unaligned in memory, a call that starts inside a line, and a
    // small limit that stops the writer again and again. Values outside
    // the vector path's range (fastOnly false) fall back within a group.
    void cells_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("fastOnly");
        QTest::addColumn<int>("perLine");
        QTest::addColumn<int>("sepLen");
        QTest::addColumn<char>("mark");
        const char *kinds[] = {"any bit pattern", "near ties", "near powers of ten", "near powers of two",
                               "huge", "tiny", "zeros and typical readings"};
        const int perLines[] = {4, 1, 10, 3, 7, 2, 5};
        for (int kind = 0; kind < 7; ++kind) {
            for (const bool fastOnly : {true, false}) {
                const int perLine = perLines[(kind + (fastOnly ? 0 : 3)) % 7];
                const int sepLen = 1 + ((kind + fastOnly) & 1);
                const char mark = kind % 3 == 1 ? ',' : '.';
                QTest::newRow(qPrintable(QStringLiteral("%1%2, %3 a line, separator of %4")
                                             .arg(QLatin1String(kinds[kind]), fastOnly ? QStringLiteral(" below 2^26") : QString())
                                             .arg(perLine)
                                             .arg(sepLen)))
                    << kind << fastOnly << perLine << sepLen << mark;
            }
        }
    }
    void cells()
    {
        QFETCH(int, kind);
        QFETCH(bool, fastOnly);
        QFETCH(int, perLine);
        QFETCH(int, sepLen);
        QFETCH(char, mark);
        QRandomGenerator64 rng(0xce110000u + quint32(kind) * 2 + fastOnly);
        const std::size_t count = 1000003 / (kThinning > 1 ? 16 : 1);
        // Cells at an odd address, as a record's values may lie.
        std::vector<unsigned char> storage(count * sizeof(double) + 3);
        unsigned char *cells = storage.data() + 3;
        Fixed4Lines lines;
        lines.perLine = perLine;
        lines.mark = mark;
        lines.sep[0] = sepLen == 2 ? ';' : '\t';
        lines.sep[1] = sepLen == 2 ? ' ' : 'x'; // never written with one byte
        lines.sepLen = sepLen;
        lines.shownFrom = smallestShown(4);

        QByteArray expected;
        std::int64_t expectedZeros = 0;
        char buf[kMaxFixed4Chars];
        for (std::size_t i = 0; i < count; ++i) {
            double v = sample(kind, rng);
            if (fastOnly && !(std::fabs(v) < 0x1p26))
                v = std::isfinite(v) ? std::fmod(v, 0x1p26) : -0.0;
            std::memcpy(cells + i * sizeof v, &v, sizeof v);
            expected.append(buf, int(formatFixed4(v, buf, mark) - buf));
            const int pos = int(i % std::size_t(perLine));
            if (pos == perLine - 1)
                expected.append('\n');
            else
                expected.append(lines.sep, sepLen);
            expectedZeros += pos != 0 && v != 0.0 && std::fabs(v) < lines.shownFrom;
        }

        const struct {
            Fixed4Path path;
            const char *name;
        } ways[] = {{Fixed4Path::Fastest, "fastest"},
                    {Fixed4Path::Avx512, "AVX-512"},
                    {Fixed4Path::Avx2, "AVX2"},
                    {Fixed4Path::Scalar, "scalar"}};
        for (const auto &way : ways) {
            const Fixed4Path path = way.path;
            if (!fixed4PathAvailable(path)) {
                qInfo("no %s path on this processor", way.name);
                continue;
            }
            // A room of 4 KiB, then the slack, then bytes that must stay.
            constexpr std::size_t kRoom = 4096, kGuard = 64;
            std::vector<char> out(kRoom + kFixed4CellsSlack + kGuard, 0);
            QByteArray got;
            std::int64_t zeros = 0;
            // The first call ends inside a line; the rest stop at the limit.
            const std::size_t split = std::min(count, std::size_t(3 * perLine + 5));
            for (std::size_t from = 0; from < count;) {
                std::memset(out.data() + kRoom + kFixed4CellsSlack, 0x55, kGuard);
                std::size_t next = 0;
                const std::size_t to = from < split ? split : count;
                const char *end = writeFixed4Cells(lines, cells, from, to, out.data(), out.data() + kRoom, next, zeros, path);
                QVERIFY(next > from && next <= to);
                QVERIFY(end <= out.data() + kRoom + kFixed4CellsSlack);
                for (std::size_t b = 0; b < kGuard; ++b)
                    QCOMPARE(int(out[kRoom + kFixed4CellsSlack + b]), 0x55);
                got.append(out.data(), int(end - out.data()));
                from = next;
            }
            if (got != expected) {
                int at = 0;
                while (at < got.size() && at < expected.size() && got[at] == expected[at])
                    ++at;
                const int from = qMax(0, at - 40);
                QFAIL(qPrintable(QStringLiteral("%1 way differs at byte %2:\n  expected ...%3\n  got      ...%4")
                                     .arg(QLatin1String(way.name))
                                     .arg(at)
                                     .arg(QString::fromLatin1(expected.mid(from, 80)).replace('\n', '|'),
                                          QString::fromLatin1(got.mid(from, 80)).replace('\n', '|'))));
            }
            QVERIFY2(zeros == expectedZeros, qPrintable(QStringLiteral("%1 way counts %2 values written as zero, not %3")
                                                            .arg(QLatin1String(way.name))
                                                            .arg(zeros)
                                                            .arg(expectedZeros)));
        }
    }
};

// No application object is created: the tests call plain functions and need no event loop.
QTEST_APPLESS_MAIN(TestFixed)
#include "tst_fixed.moc"
