// What a user chooses of the values written: the digits of the CSV, the
// channels and their labels in every format, UTF-8 text, and what the
// conversion says of values that four decimals write as zero.

#include "export/convert.h"
#include "export/csvsink.h"
#include "export/estimate.h"
#include "recording/attributes.h"
#include "recording/channelchoice.h"
#include "recording/pass.h"
#include "tests/support/recordingbuilder.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorun;

namespace {

// Small currents on channel 0: 40 pA, 12.3456789 pA, -50 pA.
RecordingBuilder smallCurrents()
{
    // Values for channel 0 are in microamps, so 4e-5 is the 40 pA named above. The mask 0x07 holds
    // channels 0 to 2, and the three values of a record go to them in that order. The 1e-30 on
    // channel 2 is there to need an exponent when every digit is written.
    RecordingBuilder b;
    b.channels(3, 0x07);
    b.record(0.0, {4e-5, 1.5, -2.25}).record(0.0001, {1.23456789e-5, 0.1, 3}).record(0.0002, {-5e-5, 0, 1e-30});
    return b;
}

// A file that can't be opened and an empty one both come back as an empty array, so callers can't
// tell the two apart.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs a slot once for each row of the slot named like it with _data added. Rows share the
// directory and the small recording, so a slot must not depend on outputs that an earlier row left
// behind.
class TestChoices : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Path of the small recording. It is empty until initTestCase has run, which Qt Test does
    // before the other slots.
    QString small;

    // Converts to CSV and returns the text, reading the small recording when no path is given. The
    // result is handed out on failure too, while the text is then empty, so comparing it with
    // expected text fails the row.
    QByteArray csv(const Attributes &a, ConvertResult *result = nullptr, const QString &recording = QString())
    {
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        // The same name is used for each conversion, so the old output goes first. Otherwise its
        // bytes could be taken for those of the new one.
        QFile::remove(out);
        const ConvertResult r = convertRecording(recording.isEmpty() ? small : recording, out, a, nullptr);
        if (result)
            *result = r;
        return r.ok ? fileBytes(out) : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        small = writeFixture(smallCurrents(), dir.path());
    }

    void lines_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<QString>("channels"); // empty: all
        QTest::addColumn<QByteArray>("expected");
        // -5e-5 rounds to -0.0001 and so stays visible, while 4e-5, 1.23456789e-5 and 1e-30 become
        // 0.0000. These three are what the note for 4 digits counts further down.
        QTest::newRow("4 decimals as before") << 4 << false << QString()
            << QByteArray("0.0000, 0.0000, 1.5000, -2.2500\n0.0001, 0.0000, 0.1000, 3.0000\n"
                          "0.0002, -0.0001, 0.0000, 0.0000\n");
        // 1.5 becomes 2 and -2.25 becomes -2. The tiny -5e-5 keeps its sign as -0.
        QTest::newRow("no decimals; time keeps 4") << 0 << false << QString()
            << QByteArray("0.0000, 0, 2, -2\n0.0001, 0, 0, 3\n0.0002, -0, 0, 0\n");
        // With a decimal comma the separator turns into a semicolon, since a comma could no longer
        // part the fields. Here the time takes the 17 decimals as well.
        QTest::newRow("17 decimals, comma") << 17 << true << QStringLiteral("0")
            << QByteArray("0,00000000000000000; 0,00004000000000000\n"
                          "0,00010000000000000; 0,00001234567890000\n"
                          "0,00020000000000000; -0,00005000000000000\n");
        // Values get only the digits they need, so 1.5 has no trailing zeros and 1e-30 keeps its
        // exponent, but the time at zero still shows four decimals.
        QTest::newRow("exact") << int(kExactDigits) << false << QString()
            << QByteArray("0.0000, 0.00004, 1.5, -2.25\n0.0001, 0.0000123456789, 0.1, 3\n"
                          "0.0002, -0.00005, 0, 1e-30\n");
        // The list is given as 2,0, yet the columns come in channel order: the choice is held as a
        // bit mask, which has no order.
        QTest::newRow("exact, comma, channels 0 and 2") << int(kExactDigits) << true << QStringLiteral("2,0")
            << QByteArray("0,0000; 0,00004; -2,25\n0,0001; 0,0000123456789; 3\n0,0002; -0,00005; 1e-30\n");
        QTest::newRow("channel 1 alone") << 4 << false << QStringLiteral("1")
            << QByteArray("0.0000, 1.5000\n0.0001, 0.1000\n0.0002, 0.0000\n");
    }
    void lines()
    {
        QFETCH(int, digits);
        QFETCH(bool, comma);
        QFETCH(QString, channels);
        QFETCH(QByteArray, expected);
        Attributes a;
        a.digits = qint8(digits);
        a.decimalComma = comma;
        // The qualifier is needed: this class has a slot of the same name, which would hide the
        // function of the namespace. An empty list leaves the default choice of channels alone.
        if (!channels.isEmpty())
            QVERIFY(vorun::parseChannelList(channels, a.chosenChannels));
        a.everyChosenChannel = !channels.isEmpty();
        QCOMPARE(csv(a), expected);
    }

    // Each format names the chosen channels alone, by their labels where
    // given; the UTF-8 header comes after a byte-order mark.
    void headers_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<bool>("minMax");
        QTest::addColumn<QByteArray>("expected");
        // The literal is split before the A because a hex escape takes in every hex digit that
        // follows, and A is one. Channel 2 has no label and falls back to #2.
        QTest::newRow("Latin-1") << false << false << QByteArray("Time:sec, Iwe:\xB5" "A, #2:V\n");
        QTest::newRow("UTF-8") << true << false << QByteArray("\xEF\xBB\xBFTime:sec, Iwe:\xC2\xB5" "A, #2:V\n");
        // The extremes stand right after the mean of their own channel, and the time keeps a
        // single column.
        QTest::newRow("means, extremes") << false << true
            << QByteArray("Time:sec, Iwe:\xB5" "A, Iwe:\xB5" "A min, Iwe:\xB5" "A max, #2:V, #2:V min, #2:V max\n");
    }
    void headers()
    {
        QFETCH(bool, utf8);
        QFETCH(bool, minMax);
        QFETCH(QByteArray, expected);
        Attributes a;
        a.addHeader = true;
        a.utf8 = utf8;
        a.chosenChannels = 0x05;
        // Channel 1 is labelled but not in the mask 0x05, so its label must not show up in the
        // header.
        a.labels = {{0, QStringLiteral("Iwe")}, {1, QStringLiteral("unused")}};
        if (minMax) {
            a.averageSeconds = 0.0002;
            a.averageMinMax = true;
        }
        const QByteArray text = csv(a);
        // Only the first line, with its newline, is compared. If the conversion failed there is no
        // newline, indexOf gives -1, and the empty text fails the comparison.
        QCOMPARE(text.left(text.indexOf('\n') + 1), expected);
    }

    // Blocks on workers give the text of the walk one record at a time,
    // with the chosen channels, every digit and averaging alike; the count
    // of values written as zero is the same too.
    void blocks_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("average");
        QTest::newRow("4 decimals") << 4 << 0.0;
        QTest::newRow("exact") << int(kExactDigits) << 0.0;
        QTest::newRow("2 decimals, averaged") << 2 << 0.0003;
    }
    void blocks()
    {
        QFETCH(int, digits);
        QFETCH(double, average);
        RecordingBuilder b;
        // The mask 0x0B holds channels 0, 1 and 3, so the third value of a record belongs to
        // channel 3, not 2. That makes the position of a value differ from its channel number.
        b.channels(3, 0x0B);
        // 5003 is a multiple of neither 1000 nor 333, nor of the three records that an average of
        // 0.0003 s takes in.
        for (int i = 0; i < 5003; ++i)
            b.record(i * 1e-4, {(i % 7) * 1e-5 - 2e-5, i * 0.25, std::ldexp(1.0, -(i % 60))});
        const QString path = writeFixture(b, dir.path());
        Attributes a;
        a.digits = qint8(digits);
        a.chosenChannels = 0x09; // channels 0 and 3
        a.averageSeconds = average;
        setBlockWalk({1000, 0, 0});
        ConvertResult one;
        const QByteArray reference = csv(a, &one, path);
        setBlockWalk({333, 0, 3});
        ConvertResult blocks;
        const QByteArray got = csv(a, &blocks, path);
        // The setting outlives this slot, so the default is put back before the checks: a failing
        // QVERIFY returns at once and would leave the changed walk to later tests.
        setBlockWalk(BlockWalk());
        QVERIFY(one.ok && blocks.ok);
        // Pins the start of the reference, as two equal but wrong texts would pass the comparison
        // below. Averaged, the first three records give -1e-5 on channel 0, written as -0.00, and
        // (1 + 0.5 + 0.25) / 3 on channel 3, written as 0.58.
        QVERIFY(reference.startsWith(digits == kExactDigits ? "0.0000, -0.00002, 1\n"
                                     : digits == 4          ? "0.0000, -0.0000, 1.0000\n"
                                                            : "0.0000, -0.00, 0.58\n"));
        QVERIFY(got == reference);
        QCOMPARE(blocks.roundedToZero, one.roundedToZero);
        QCOMPARE(one.roundedToZero > 0, digits != kExactDigits);
    }

    void roundedToZeroNote_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<bool>("comma");
        QTest::addColumn<QString>("note");
        QTest::newRow("4") << 4 << false << QStringLiteral("3 non-zero values were written as 0.0000; --digits exact keeps them");
        // Without decimals 0.1 and -5e-5 vanish as well, which makes five. The true 0 on channel 1
        // is not counted.
        QTest::newRow("0, comma") << 0 << true << QStringLiteral("5 non-zero values were written as 0; --digits exact keeps them");
        // At eight decimals only 1e-30 is lost, which also tests the singular wording.
        QTest::newRow("8") << 8 << false << QStringLiteral("1 non-zero value was written as 0.00000000; --digits exact keeps it");
        QTest::newRow("exact") << int(kExactDigits) << false << QString();
    }
    void roundedToZeroNote()
    {
        QFETCH(int, digits);
        QFETCH(bool, comma);
        QFETCH(QString, note);
        Attributes a;
        a.digits = qint8(digits);
        a.decimalComma = comma;
        ConvertResult r;
        QVERIFY(!csv(a, &r).isEmpty());
        // The locale is fixed to English so that the system's own can't change the text. The
        // function is qualified because this slot has its name.
        QCOMPARE(vorun::roundedToZeroNote(r, QLocale(QLocale::English), false), note);
    }

    // A channel the recording lacks fails it with the reason when the list
    // was given outright; a choice that leaves nothing fails it always.
    void channelFailures_data()
    {
        QTest::addColumn<quint8>("chosen");
        QTest::addColumn<bool>("every");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("reason");
        const QString missing = QStringLiteral("channel 5 is not in this recording; it holds 0, 1, 2");
        const QString none = QStringLiteral("none of the chosen channels is in this recording; it holds 0, 1, 2");
        // 0x21 chooses channels 0 and 5. With the flag set the absent 5 fails the conversion;
        // without it, as in the xlsx row, 0 is kept and the empty reason stands for success.
        QTest::newRow("csv, 5 given") << quint8(0x21) << true << int(OutputFormat::Csv) << missing;
        QTest::newRow("h5, 5 given") << quint8(0x21) << true << int(OutputFormat::H5) << missing;
        QTest::newRow("xlsx, 5 among others kept") << quint8(0x21) << false << int(OutputFormat::Xlsx) << QString();
        // 0x30 chooses channels 4 and 5, neither of them held, so it fails even without the flag.
        QTest::newRow("mat, none held") << quint8(0x30) << false << int(OutputFormat::Mat) << none;
    }
    void channelFailures()
    {
        QFETCH(quint8, chosen);
        QFETCH(bool, every);
        QFETCH(int, format);
        QFETCH(QString, reason);
        Attributes a;
        a.format = OutputFormat(format);
        a.chosenChannels = chosen;
        a.everyChosenChannel = every;
        const QString out = dir.filePath(QStringLiteral("fail.") + QLatin1String(formatKey(a.format)));
        // The check below is whether the file exists, so one left by an earlier run must be gone
        // first.
        QFile::remove(out);
        const ConvertResult r = convertRecording(small, out, a, nullptr);
        QCOMPARE(r.ok, reason.isEmpty());
        QCOMPARE(r.detail, reason);
        QCOMPARE(QFile::exists(out), reason.isEmpty());
        // The estimate has to report the same reason as the conversion, word for word, and none
        // when the conversion succeeds.
        QCOMPARE(estimateOutput(small, a).channelProblem, reason);
        if (!reason.isEmpty())
            QCOMPARE(r.code, WrongNumberOfChannels);
    }

    void parseChannelList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mask"); // -1: refused
        QTest::newRow("two") << "0,2" << 0x05;
        // Bits 7 and 1 are set, 0x80 + 0x02 = 0x82, whatever the order and the spaces.
        QTest::newRow("spaces, any order") << " 7 , 1" << 0x82;
        QTest::newRow("8") << "0,8" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("empty item") << "0,,1" << -1;
        QTest::newRow("range") << "0-2" << -1;
        QTest::newRow("sign") << "+1" << -1;
    }
    void parseChannelList()
    {
        QFETCH(QString, text);
        QFETCH(int, mask);
        quint8 m = 0;
        QCOMPARE(vorun::parseChannelList(text, m), mask >= 0);
        // The mask is compared only for accepted lists; for a refused one nothing is asked of its
        // value.
        if (mask >= 0)
            QCOMPARE(int(m), mask);
    }

    // The estimate measures what the options write: every digit is longer,
    // fewer channels are shorter, and both stay near the real size.
    void estimateFollows_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<quint8>("chosen");
        QTest::addColumn<int>("format");
        // 0xFF names more channels than the recording's three, and the conversion must still
        // succeed with those it has.
        QTest::newRow("csv 4") << 4 << quint8(0xFF) << int(OutputFormat::Csv);
        QTest::newRow("csv exact") << int(kExactDigits) << quint8(0xFF) << int(OutputFormat::Csv);
        QTest::newRow("csv exact, one channel") << int(kExactDigits) << quint8(0x02) << int(OutputFormat::Csv);
    }
    void estimateFollows()
    {
        QFETCH(int, digits);
        QFETCH(quint8, chosen);
        QFETCH(int, format);
        const QString path = dir.filePath(QStringLiteral("synthetic.vorun"));
        // The first row writes the recording and later rows reuse it.
        if (!QFile::exists(path))
            QVERIFY(writeSyntheticRecording(path, 200000, 3, 0x07, 1, 0));
        Attributes a;
        a.digits = qint8(digits);
        a.chosenChannels = chosen;
        a.format = OutputFormat(format);
        const QString out = dir.filePath(QStringLiteral("estimated.") + QLatin1String(formatKey(a.format)));
        QVERIFY(convertRecording(path, out, a, nullptr).ok);
        const double real = double(QFileInfo(out).size());
        const double estimated = double(estimateOutput(path, a).bytes);
        // The estimate may be off by less than 5 percent of the real size: for 10,000,000 bytes
        // written, by less than 500,000. An empty output fails, because the comparison is strict.
        QVERIFY2(qAbs(estimated - real) < real * 0.05, qPrintable(QStringLiteral("%1 estimated, %2 written").arg(estimated).arg(real)));
    }
};

// Runs without a GUI application, so no display is needed. The moc output is included after it
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestChoices)
#include "tst_choices.moc"
