// The number texts of a chosen count of decimals and of every digit: the
// special values in each form, the toolkit's fixed text for any count, and
// exact texts that read back to the same double.

#include "export/fixedformat.h"
#include "tests/support/exactreference.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using namespace vorun;

namespace {

// Checks the number formatters three ways: against spelled-out texts, against independent
// formatters (QString::number and a reference implementation), and by reading texts back with
// strtod. Nearly all of it goes through text(), where kExact in place of a count of decimals
// selects the exact form. The bulk tests draw doubles from generators with fixed seeds, so a
// failing value turns up again on the next run. They mostly assemble values from raw bits, count
// the mismatches and describe the first few in one final message, or stop at the first value that
// fails to read back.
constexpr int kExact = -1;

// Each toolkit text costs some 20 us under AddressSanitizer as the suite
// runs it: the instrumented run compares every 16th value.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kThinning = 16;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has an #if of its own because a preprocessor without __has_feature could not
// parse the call, even behind defined() in the same condition.
constexpr int kThinning = 16;
#else
constexpr int kThinning = 1;
#endif
#else
constexpr int kThinning = 1;
#endif

// Fits 64 bits up to n = 19; the one caller passes 1 to 17. Zero or a negative n gives 1.
quint64 kPow10Of(int n)
{
    quint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// Picks the formatter by digits. minDecimals counts for the exact form alone and is ignored with a
// fixed count. The length comes from the returned end pointer, so the buffer needs no terminating
// zero.
QByteArray text(double v, int digits, char mark, int minDecimals = 0)
{
    char buf[kMaxNumberChars + 1];
    const char *end = digits == kExact ? formatExact(v, buf, mark, minDecimals) : formatFixed(v, digits, buf, mark);
    return QByteArray(buf, int(end - buf));
}

// Copies the bytes, since reading an integer through a double pointer would be undefined. Every
// pattern is accepted, so random bits can give NaN or infinity, and callers that cannot use those
// must filter them.
double fromBits(quint64 b)
{
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

// Comparing bits is stricter than comparing doubles: 0.0 == -0.0 holds, but their bits differ.
quint64 bitsOf(double v)
{
    quint64 b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

} // namespace

// Qt Test calls each slot once per row of the slot with the same name and the ending _data, where
// there is one. QFETCH finds a column by name, so names and types must agree between the two
// slots.
class TestDigits : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void table_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QByteArray>("plain");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const double tiny = std::numeric_limits<double>::denorm_min();
        const QByteArray dblMax17 = QByteArray::number(DBL_MAX, 'f', 0) + "." + QByteArray(17, '0');
        // One value with its text at 0, 4 and 17 decimals and in the exact form. Negative zero
        // loses its sign at a fixed count but keeps it in the exact text, which must read back to
        // the same bits. A negative value that merely rounds to zero keeps its sign in both:
        // -5e-324 gives -0.0000 at 4 decimals.
        struct Row {
            const char *name;
            double value;
            QByteArray d0, d4, d17, exact;
        } rows[] = {
            {"nan", nan, "nan", "nan", "nan", "nan"},
            {"negative nan", -nan, "nan", "nan", "nan", "nan"},
            {"inf", inf, "inf", "inf", "inf", "inf"},
            {"-inf", -inf, "-inf", "-inf", "-inf", "-inf"},
            {"-0", -0.0, "0", "0.0000", "0.00000000000000000", "-0"},
            {"0", 0.0, "0", "0.0000", "0.00000000000000000", "0"},
            {"5e-324", tiny, "0", "0.0000", "0.00000000000000000", "5e-324"},
            {"-5e-324", -tiny, "-0", "-0.0000", "-0.00000000000000000", "-5e-324"},
            {"DBL_MAX", DBL_MAX, QByteArray::number(DBL_MAX, 'f', 0), QByteArray::number(DBL_MAX, 'f', 0) + ".0000",
             dblMax17, "1.7976931348623157e+308"},
            {"40 pA", 4e-5, "0", "0.0000", "0.00004000000000000", "0.00004"},
            {"-50 pA", -5e-5, "-0", "-0.0001", "-0.00005000000000000", "-0.00005"},
            {"12.3456789 pA", 1.23456789e-5, "0", "0.0000", "0.00001234567890000", "0.0000123456789"},
            {"tie at 0 decimals", 2.5, "3", "2.5000", "2.50000000000000000", "2.5"},
            {"carry", 9.5, "10", "9.5000", "9.50000000000000000", "9.5"},
            {"binary value shows at 17", 0.1, "0", "0.1000", "0.10000000000000001", "0.1"},
            {"integer", 1234567.0, "1234567", "1234567.0000", "1234567.00000000000000000", "1234567"},
            {"1e23 is not exact", 1e23, "99999999999999991611392", "99999999999999991611392.0000",
             "99999999999999991611392.00000000000000000", "1e+23"},
            {"long fixed goes scientific", 1.2345678901234567e-20, "0", "0.0000", "0.00000000000000000",
             "1.2345678901234567e-20"},
            {"24 characters stay fixed", -1234567.0000123, "-1234567", "-1234567.0000", "-1234567.00001229997724295",
             "-1234567.0000123"},
            {"more than 17 digits go scientific", -0.00012345678901234567, "-0", "-0.0001", "-0.00012345678901235",
             "-1.2345678901234567e-04"},
            {"17 digits stay fixed", 0.0000052, "0", "0.0000", "0.00000520000000000", "0.0000052"},
            {"18 digits go scientific", -5.199999999999999e-06, "-0", "-0.0000", "-0.00000520000000000",
             "-5.199999999999999e-06"},
            {"1e24 is 25 digits", 1e24, "999999999999999983222784", "999999999999999983222784.0000",
             "999999999999999983222784.00000000000000000", "1e+24"},
        };
        for (const Row &r : rows) {
            // The values must be streamed in the order of the addColumn calls: value, digits,
            // plain.
            QTest::newRow(QByteArray(r.name).append(" 0").constData()) << r.value << 0 << r.d0;
            QTest::newRow(QByteArray(r.name).append(" 4").constData()) << r.value << 4 << r.d4;
            QTest::newRow(QByteArray(r.name).append(" 17").constData()) << r.value << 17 << r.d17;
            QTest::newRow(QByteArray(r.name).append(" exact").constData()) << r.value << kExact << r.exact;
        }
    }
    // Each form with the point and with the decimal comma, which takes the
    // point's place and nothing else.
    void table()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QByteArray, plain);
        QCOMPARE(text(value, digits, '.'), plain);
        QByteArray comma = plain;
        // Texts without a point, such as nan, inf or 1e+23, stay as they are, so there both marks
        // must give the same text.
        comma.replace('.', ',');
        QCOMPARE(text(value, digits, ','), comma);
        if (digits == 4) {
            // The four-decimal formatter has to agree with the general one at digits 4. The buffer
            // has exactly the promised room, with no spare byte, so an overrun can show under
            // AddressSanitizer.
            char buf[kMaxFixed4Chars];
            QCOMPARE(QByteArray(buf, int(formatFixed4(value, buf) - buf)), plain);
        }
        // NaN and the infinities are left out, as the check is for finite values. The bits are
        // compared because QCOMPARE on doubles is approximate and would accept a neighbouring
        // value.
        if (digits == kExact && std::isfinite(value)) {
            const double back = std::strtod(plain.constData(), nullptr);
            QCOMPARE(bitsOf(back), bitsOf(value));
        }
    }

    // Time stamps in full: at least the decimals asked for, so that the
    // stamps of a column look alike.
    void exactWithDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("zero") << 0.0 << QByteArray("0.0000");
        QTest::newRow("short") << 0.5 << QByteArray("0.5000");
        QTest::newRow("10 kHz stamp") << 0.0001 << QByteArray("0.0001");
        QTest::newRow("longer stays") << 1.00012 << QByteArray("1.00012");
        QTest::newRow("large") << 3600.0 << QByteArray("3600.0000");
    }
    void exactWithDecimals()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, expected);
        QCOMPARE(text(value, kExact, '.', 4), expected);
    }

    // Every count of decimals against the toolkit's 'f' text, whose rules
    // the four-decimal text follows.
    void fixedAsToolkit()
    {
        QRandomGenerator64 rng(0x5eed0021u);
        int failures = 0;
        QString report;
        // Thinning shortens the run: with 16 it covers the first 25000 draws of the same sequence.
        for (int i = 0; i < 400000 / kThinning; ++i) {
            const quint64 r = rng.generate();
            // Count and value come from the same draw. The mask below keeps the sign and the 52
            // mantissa bits of r and clears the exponent, which is then set to a biased 953 to
            // 1103.
            const int digits = int(r % (kMaxDecimals + 1));
            // Exponents from 2^-70 to 2^80 hit every branch; a few any bits.
            const double v = i % 16 == 0 ? fromBits(r)
                                         : fromBits((r & 0x800FFFFFFFFFFFFFull) | ((1023 - 70 + (r >> 20) % 151) << 52));
            const QByteArray expected = QString::number(v, 'f', digits).toLatin1();
            const QByteArray got = text(v, digits, '.');
            // The counter sits behind &&, so it rises on a mismatch alone; all mismatches are
            // counted and five are spelled out.
            if (got != expected && ++failures <= 5)
                report += QStringLiteral("\n  %1 (%2 decimals): toolkit %3, ours %4")
                              .arg(r, 16, 16, QLatin1Char('0'))
                              .arg(digits)
                              .arg(QString::fromLatin1(expected), QString::fromLatin1(got));
        }
        QVERIFY2(failures == 0, qPrintable(QString::number(failures) + report));
    }

    // Any double: the text reads back to its bits, is no longer than the
    // shortest general text allows in its form, and fits the room given.
    void exactReadsBack()
    {
        QRandomGenerator64 rng(0x5eed0022u);
        for (int i = 0; i < 400000; ++i) {
            const quint64 r = rng.generate();
            // Odd rounds take any bit pattern; even ones get an exponent from 2^-40 to 2^49, where
            // many more texts have the fixed form.
            const double v = i % 2 ? fromBits(r) : fromBits((r & 0x800FFFFFFFFFFFFFull) | ((1023 - 40 + (r >> 20) % 90) << 52));
            if (!std::isfinite(v))
                continue;
            const QByteArray t = text(v, kExact, '.');
            QVERIFY(t.size() <= kMaxExactFixedChars);
            const double back = std::strtod(t.constData(), nullptr);
            if (bitsOf(back) != bitsOf(v))
                QFAIL(qPrintable(QStringLiteral("%1 gave %2").arg(r, 16, 16, QLatin1Char('0')).arg(QString::fromLatin1(t))));
            char shortest[64];
            const auto s = std::to_chars(shortest, shortest + sizeof shortest, v);
            QVERIFY(t.size() <= qMax<int>(int(s.ptr - shortest), kMaxExactFixedChars));
        }
    }

    // The exact text byte for byte against the to_chars formatter it
    // replaced, over families of values: any bits, the readings' k / 2^n and
    // scaled converter counts, powers of ten and two with their neighbours,
    // subnormals, decimal digit strings of 1 to 17 digits whose lengths
    // cross the 24-character and 17-digit limits of the fixed form, and
    // values from 2^30 to 2^53, where one in a hundred lies halfway between
    // two shortest candidates (637099610191954.75 gives ...548, the even). Every count of minDecimals, both marks.
    void exactAsReference_data()
    {
        QTest::addColumn<int>("family");
        QTest::newRow("any bits") << 0;
        QTest::newRow("k/2^n") << 1;
        QTest::newRow("scaled counts") << 2;
        QTest::newRow("powers and neighbours") << 3;
        QTest::newRow("subnormals") << 4;
        QTest::newRow("decimal strings") << 5;
        QTest::newRow("2^30 to 2^53") << 6;
    }
    void exactAsReference()
    {
        QFETCH(int, family);
        QRandomGenerator64 rng(0x5eed0030u + quint64(family));
        int failures = 0;
        QString report;
        // Family 3 is a full enumeration, not a sample: 2100 exponents, two bases and three steps
        // make 12600 values. The other families are random draws.
        const int count = family == 3 ? 2 * 2100 * 3 : 300000;
        for (int i = 0; i < count; ++i) {
            const quint64 r = rng.generate();
            // Used by families 1, 3 and 5. The others get their sign from the bit pattern or from
            // the count itself.
            const double sign = r >> 63 ? -1.0 : 1.0;
            double v = 0;
            switch (family) {
            case 0:
                v = fromBits(r);
                break;
            case 1:
                // ldexp changes just the exponent, so k / 2^n is exact for k below 2^24 and n from
                // 0 to 59.
                v = sign * std::ldexp(double(r % (1u << 24)), -int((r >> 24) % 60));
                break;
            case 2: {
                static const double scales[] = {10.0 / 32768, 5.0 / 2048, 1.0 / 3, 0.1, 2.5e-6, 1e-9, 1000.0 / 65536};
                // One draw in eight takes a random scale between 2^-31 and 2^-30, the rest one of
                // the seven listed.
                const double scale = (r >> 40) % 8 == 7 ? fromBits(0x3E00000000000000ull | (r & 0xFFFFFFFFFFFFFull))
                                                        : scales[(r >> 40) % 8 % 7];
                // The casts to qint64 matter: in unsigned arithmetic a count below 32768 would
                // wrap to a huge number. Half of the draws subtract up to 7999999 more, which
                // gives longer counts.
                v = double(qint64(r % 65536) - 32768 - qint64((r >> 16) % 2) * qint64((r >> 17) % 8000000)) * scale;
                break;
            }
            case 3: {
                // i = 10 gives k = 1, the power of two 2^-1073 and step 1, its neighbour towards
                // zero. The ends go out of range on purpose or harmlessly: 1e-350 reads as zero
                // and 2^1024 is infinity, whose neighbour towards zero is DBL_MAX.
                const int k = i / 6 % 2100, step = i % 3;
                v = i / 3 % 2 ? std::ldexp(1.0, k - 1074) : std::strtod(("1e" + std::to_string(k % 700 - 350)).c_str(), nullptr);
                if (step == 1)
                    v = std::nextafter(v, 0.0);
                else if (step == 2)
                    v = std::nextafter(v, HUGE_VAL);
                v *= sign;
                break;
            }
            case 4:
                // With the exponent bits cleared, what remains is a subnormal, or a signed zero if
                // the mantissa is zero too.
                v = fromBits(r & 0x800FFFFFFFFFFFFFull);
                break;
            case 6:
                // (r >> 52) % 23 adds 0 to 22, so the largest exponent is 2^52 and all values stay
                // below 2^53.
                v = fromBits((r & 0x800FFFFFFFFFFFFFull) | ((1023 + 30 + (r >> 52) % 23) << 52));
                break;
            default: {
                const int digits = 1 + int(r % 17);
                // The exponent runs from -30 to 17. With digits = 3, a draw of 125 and an exponent
                // of -2 the string is 125e-2, which reads as 1.25.
                const std::string t = std::to_string((r >> 8) % kPow10Of(digits)) + "e" + std::to_string(int((r >> 5) % 48) - 30);
                v = sign * std::strtod(t.c_str(), nullptr);
                break;
            }
            }
            const int minDecimals = int((r >> 3) % (kMaxDecimals + 1));
            // Each value is tried without padding and with a random minimum of decimals, from the
            // same draw.
            for (const int m : {0, minDecimals}) {
                const char mark = i % 2 ? ',' : '.';
                char expected[kMaxNumberChars + 1];
                const char *end = reference::formatExact(v, expected, mark, m);
                const QByteArray want(expected, int(end - expected));
                const QByteArray got = text(v, kExact, mark, m);
                if (got != want && ++failures <= 5)
                    report += QStringLiteral("\n  %1 (%2 decimals): before %3, now %4")
                                  .arg(bitsOf(v), 16, 16, QLatin1Char('0'))
                                  .arg(m)
                                  .arg(QString::fromLatin1(want), QString::fromLatin1(got));
            }
        }
        QVERIFY2(failures == 0, qPrintable(QString::number(failures) + report));
    }

    // The count of values written as zero rests on this bound.
    void smallestShown_data()
    {
        QTest::addColumn<int>("digits");
        for (const int d : {0, 1, 4, 9, 17})
            QTest::newRow(qPrintable(QString::number(d))) << d;
    }
    void smallestShown()
    {
        QFETCH(int, digits);
        const double s = vorun::smallestShown(digits);
        // Two adjacent doubles pin the bound from both sides: s must show a digit other than zero,
        // and the next double below must not. For 4 decimals, 0.00005 gives 0.0001 and its lower
        // neighbour 0.0000.
        QVERIFY(text(s, digits, '.') != text(0.0, digits, '.'));
        QCOMPARE(text(std::nextafter(s, 0.0), digits, '.'), text(0.0, digits, '.'));
    }
};

// Runs the slots without creating an application object. The moc output has to be included after
// the class, because Q_OBJECT is used in a source file and its meta-object code needs the full
// definition.
QTEST_APPLESS_MAIN(TestDigits)
#include "tst_digits.moc"
