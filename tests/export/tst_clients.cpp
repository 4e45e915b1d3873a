// Outputs read back by the tools users open them in: openpyxl reads the
// workbook's date cells, pandas and LibreOffice (in a Russian locale) read
// the CSV with a decimal comma and with every digit, pandas' defaults the
// UTF-8 header, xarray and ncdump the HDF5 file, Octave the MAT file of two
// chosen channels and the workbook's sheets (xlsread, which places cells by
// their references). A recording that spans the end of summer time in Kyiv,
// converted in that zone.

#include "export/convert.h"
#include "export/fixedformat.h"
#include "recording/attributes.h"
#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace vorun;

namespace {

// 2023-10-29 00:59:58 UTC: two seconds before 04:00 EEST becomes 03:00 EET.
constexpr qint64 kStart = 1698541198000;
constexpr int kRecords = 300;
constexpr double kStep = 0.0137; // stamps need four decimals, cross the change

double stampOf(int i) { return i * kStep; }
double valueOf(int i, int k)
{
    switch (k) {
    case 1: return std::sin(i) * 1e3;
    case 2: return 1.0 / (i + 1);
    default: return -i * 1e-7; // "-0.0000" and the like
    }
}

// The local time of start + us microseconds, as ISO text to the microsecond.
QString localTime(qint64 us)
{
    static const QTimeZone kyiv("Europe/Kyiv");
    const qint64 ms = us >= 0 ? us / 1000 : -((-us + 999) / 1000);
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(kStart + ms, Qt::UTC).toTimeZone(kyiv);
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QStringLiteral("%1").arg(us - ms * 1000, 3, 10, QLatin1Char('0'));
}

// The double a reader makes of the CSV text of v.
double fromText(double v)
{
    char buffer[kMaxFixed4Chars + 1];
    *formatFixed4(v, buffer) = '\0';
    return std::strtod(buffer, nullptr);
}

double fromHex(const QJsonValue &cell)
{
    return std::strtod(cell.toArray().at(1).toString().toLatin1().constData(), nullptr);
}

QJsonArray run(const QString &program, const QStringList &args, QString *error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QJsonArray readBack(const QStringList &args, QString *error)
{
    return run(QStringLiteral(VORUN_PYTHON), QStringList{QStringLiteral(VORUN_CLIENTS_PY)} + args, error);
}

} // namespace

class TestClients : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString recording;

    Attributes options(bool xlsx, TimeFormat format) const
    {
        Attributes a;
        a.format = xlsx ? OutputFormat::Xlsx : OutputFormat::Csv;
        a.addHeader = true;
        a.addCellNames = true;
        a.decimalComma = !xlsx;
        a.setTimeFormat(format);
        a.timeZone = QStringLiteral("Europe/Kyiv");
        a.version = 2;
        a.samplePeriod = 1;
        a.startTime = kStart;
        return a;
    }
    QString convert(const Attributes &a, const QString &name)
    {
        const QString out = dir.filePath(name);
        return convertRecording(recording, out, a, nullptr).ok ? out : QString();
    }

    // Rows 1.. of a read-back against the records: the time column as
    // date-times (CSV: the stamp as written, rounded to 100 us; XLSX: the
    // stamp itself) or as numbers, the values as the CSV text reads.
    // slackUs: LibreOffice writes a workbook's numbers with 15 significant
    // digits, some 9 us of today's serial day numbers.
    static void compareRows(const QJsonArray &rows, TimeFormat format, bool rounded, bool exactValues, int slackUs = 0,
                            double slack = 0.0)
    {
        QCOMPARE(rows.size(), kRecords + 1);
        for (int i = 0; i < kRecords; ++i) {
            const QJsonArray row = rows.at(i + 1).toArray();
            QCOMPARE(row.size(), 4);
            const double t = stampOf(i);
            if (format == TimeFormat::DateTime) {
                long long ticks = 0;
                QVERIFY(roundScaled(t, 4, ticks));
                const qint64 us = rounded ? ticks * 100 : std::llround(t * 1e6);
                QCOMPARE(row.at(0).toArray().at(0).toString(), QStringLiteral("d"));
                const QString got = row.at(0).toArray().at(1).toString();
                bool match = got == localTime(us);
                for (int d = 1; d <= slackUs && !match; ++d)
                    match = got == localTime(us - d) || got == localTime(us + d);
                QVERIFY2(match, qPrintable(QStringLiteral("row %1: %2, not %3").arg(i).arg(got, localTime(us))));
            } else {
                QCOMPARE(row.at(0).toArray().at(0).toString(), QStringLiteral("n"));
                QCOMPARE(fromHex(row.at(0)), exactValues && !rounded ? t : fromText(t));
            }
            for (int k = 1; k <= 3; ++k) {
                QCOMPARE(row.at(k).toArray().at(0).toString(), QStringLiteral("n"));
                const double want = exactValues ? valueOf(i, k) : fromText(valueOf(i, k));
                // -0.0000 may come back as either zero.
                QVERIFY2(fromHex(row.at(k)) == want || std::fabs(fromHex(row.at(k)) - want) <= slack * std::fabs(want),
                         qPrintable(QStringLiteral("row %1 column %2: %3").arg(i).arg(k).arg(
                                                         row.at(k).toArray().at(1).toString())));
            }
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        RecordingBuilder b;
        b.channels(3, 0x07).samplePeriod(1).startTime(kStart);
        for (int i = 0; i < kRecords; ++i)
            b.record(stampOf(i), {valueOf(i, 1), valueOf(i, 2), valueOf(i, 3)});
        recording = dir.filePath(QStringLiteral("kyiv.vorun"));
        QVERIFY(b.writeTo(recording));
    }

    void openpyxlReadsDates()
    {
        const QString out = convert(options(true, TimeFormat::DateTime), QStringLiteral("kyiv.xlsx"));
        QVERIFY(!out.isEmpty());
        QString error;
        const QJsonArray rows = readBack({QStringLiteral("xlsx"), out}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.at(0).toArray().at(0).toArray().at(1).toString(), QStringLiteral("Date and time"));
        QCOMPARE(rows.at(1).toArray().at(0).toArray().at(2).toString(), QStringLiteral("yyyy-mm-dd hh:mm:ss.000"));
        compareRows(rows, TimeFormat::DateTime, false, true);
        // The hour after the change comes after the hour before it.
        QCOMPARE(rows.at(146).toArray().at(0).toArray().at(1).toString(), QStringLiteral("2023-10-29T03:59:59.986500"));
        QCOMPARE(rows.at(147).toArray().at(0).toArray().at(1).toString(), QStringLiteral("2023-10-29T03:00:00.000200"));
    }

    void pandasReadsDecimalComma_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("relative") << int(TimeFormat::Relative);
        QTest::newRow("date and time") << int(TimeFormat::DateTime);
    }
    void pandasReadsDecimalComma()
    {
        QFETCH(int, format);
        const QString out = convert(options(false, TimeFormat(format)), QStringLiteral("pandas%1.csv").arg(format));
        QVERIFY(!out.isEmpty());
        QString error;
        const QJsonArray rows = readBack({QStringLiteral("pandas"), out, format == 2 ? "1" : "0"}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        compareRows(rows, TimeFormat(format), true, false);
    }

    void libreOfficeReadsDecimalComma()
    {
        const QString relative = convert(options(false, TimeFormat::Relative), QStringLiteral("lo-relative.csv"));
        const QString dated = convert(options(false, TimeFormat::DateTime), QStringLiteral("lo-dated.csv"));
        QVERIFY(!relative.isEmpty() && !dated.isEmpty());
        const QString out = dir.filePath(QStringLiteral("lo"));
        QString error;
        // ';' (59), '"' (34), Latin-1 (12), from line 1, Russian (1049),
        // special numbers (dates and times) detected.
        run(QStringLiteral(VORUN_SOFFICE),
            {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
             QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("--infilter=CSV:59,34,12,1,,1049,false,true"), QStringLiteral("--convert-to"),
             QStringLiteral("xlsx"), QStringLiteral("--outdir"), out, relative, dated},
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        for (const auto &name : {std::make_pair("lo-relative.xlsx", TimeFormat::Relative),
                                 std::make_pair("lo-dated.xlsx", TimeFormat::DateTime)}) {
            const QJsonArray rows = readBack({QStringLiteral("xlsx"), QDir(out).filePath(QString::fromLatin1(name.first))}, &error);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            compareRows(rows, name.second, true, false, 9);
        }
    }

    // Every digit reads back bit for bit: pandas on the UTF-8 text (the
    // names with its defaults), pandas with the decimal comma, and
    // LibreOffice in a Russian locale takes the numbers as numbers (the
    // workbook it writes keeps fewer digits of small numbers). pandas' default float
    // converter is not correctly rounded for 16 and 17 significant digits:
    // it is a few ulps off; its round-trip converter reads every double.
    void everyDigitReadBack()
    {
        Attributes a = options(false, TimeFormat::Relative);
        a.digits = kExactDigits;
        a.decimalComma = false;
        a.utf8 = true;
        a.labels = {{2, QStringLiteral("Vcell")}};
        const QString plain = convert(a, QStringLiteral("exact-utf8.csv"));
        a.utf8 = false;
        a.decimalComma = true;
        const QString comma = convert(a, QStringLiteral("exact-comma.csv"));
        QVERIFY(!plain.isEmpty() && !comma.isEmpty());
        QString error;
        QJsonArray rows = readBack({QStringLiteral("pandas-default"), plain}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList names;
        for (const QJsonValue &cell : rows.at(0).toArray())
            names << cell.toArray().at(1).toString().trimmed();
        QCOMPARE(names, (QStringList{QStringLiteral("Time:sec"), QStringLiteral("#0:\u00B5A"), QStringLiteral("#1:V"),
                                     QStringLiteral("Vcell:V")}));
        compareRows(rows, TimeFormat::Relative, false, true, 0, 1e-14);
        rows = readBack({QStringLiteral("pandas-default"), plain, QStringLiteral("round_trip")}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        compareRows(rows, TimeFormat::Relative, false, true);
        rows = readBack({QStringLiteral("pandas"), comma, QStringLiteral("0"), QStringLiteral("round_trip")}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        compareRows(rows, TimeFormat::Relative, false, true);

        const QString out = dir.filePath(QStringLiteral("lo-exact"));
        run(QStringLiteral(VORUN_SOFFICE),
            {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
             QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("--infilter=CSV:59,34,76,1,,1049,false,true"), QStringLiteral("--convert-to"),
             QStringLiteral("xlsx"), QStringLiteral("--outdir"), out, comma},
            &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        rows = readBack({QStringLiteral("xlsx"), QDir(out).filePath(QStringLiteral("exact-comma.xlsx"))}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        compareRows(rows, TimeFormat::Relative, false, true, 0, 1e-9);
    }

    // The HDF5 time is the dimension of every column: xarray opens the file
    // without options with time as its coordinate, ncdump lists it.
    void hdf5ForNetcdfReaders()
    {
        Attributes a = options(false, TimeFormat::Relative);
        a.format = OutputFormat::H5;
        a.decimalComma = false;
        a.addHeader = false;
        a.chosenChannels = 0x05;
        a.labels = {{2, QStringLiteral("Vcell")}};
        const QString h5 = convert(a, QStringLiteral("kyiv.h5"));
        QVERIFY(!h5.isEmpty());
        QString error;
        const QJsonArray got = readBack({QStringLiteral("xarray"), h5}, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QJsonObject ds = got.at(0).toObject();
        QCOMPARE(ds.value(QStringLiteral("coords")).toArray(), QJsonArray{QStringLiteral("time")});
        QCOMPARE(ds.value(QStringLiteral("dims")).toObject().value(QStringLiteral("time")).toInt(), kRecords);
        const QJsonObject vars = ds.value(QStringLiteral("vars")).toObject();
        QCOMPARE(vars.keys(), (QStringList{QStringLiteral("ch0"), QStringLiteral("ch2"), QStringLiteral("time")}));
        const QJsonObject ch2 = vars.value(QStringLiteral("ch2")).toObject();
        QCOMPARE(ch2.value(QStringLiteral("dims")).toArray(), QJsonArray{QStringLiteral("time")});
        QCOMPARE(ch2.value(QStringLiteral("attrs")).toObject().value(QStringLiteral("label")).toString(), QStringLiteral("Vcell"));
        const QJsonArray values = ch2.value(QStringLiteral("values")).toArray();
        for (int i = 0; i < kRecords; ++i)
            QCOMPARE(fromHex(QJsonArray{QStringLiteral("n"), values.at(i)}), valueOf(i, 3));

        QProcess ncdump;
        ncdump.start(QStringLiteral(VORUN_NCDUMP), {QStringLiteral("-h"), h5});
        QVERIFY(ncdump.waitForFinished(60000));
        QCOMPARE(ncdump.exitCode(), 0);
        const QByteArray header = ncdump.readAllStandardOutput();
        QVERIFY2(header.contains("time = UNLIMITED ; // (300 currently)"), header.constData());
        QVERIFY2(header.contains("double ch2(time) ;"), header.constData());
    }

    // Octave loads a MAT file of two chosen channels.
    void octaveLoadsChosenChannels()
    {
        Attributes a = options(false, TimeFormat::Relative);
        a.format = OutputFormat::Mat;
        a.decimalComma = false;
        a.addHeader = false;
        a.chosenChannels = 0x05;
        a.labels = {{0, QStringLiteral("Iwe")}};
        const QString mat = convert(a, QStringLiteral("kyiv.mat"));
        QVERIFY(!mat.isEmpty());
        QProcess octave;
        octave.start(QStringLiteral(VORUN_OCTAVE), {QStringLiteral("--no-gui"), QStringLiteral("--quiet"),
                                                     QStringLiteral(VORUN_OCTAVE_READBACK), mat});
        QVERIFY(octave.waitForFinished(120000));
        QVERIFY2(octave.exitCode() == 0, octave.readAllStandardError().constData());
        QStringList vars;
        for (const QByteArray &line : octave.readAllStandardOutput().split('\n'))
            if (!line.isEmpty() && !line.contains('.'))
                vars << QString::fromLatin1(line.left(line.indexOf(' ')));
        QCOMPARE(vars, (QStringList{QStringLiteral("ch0"), QStringLiteral("ch2"), QStringLiteral("time")}));
    }

    // Octave's xlsread (the io package without Java) reads every number of
    // each sheet of a workbook of relative times, with and without the
    // names row; a sheet of cells without references reads as empty.
    void octaveReadsWorkbook_data()
    {
        QTest::addColumn<bool>("names");
        QTest::newRow("names row") << true;
        QTest::newRow("numbers only") << false;
    }
    void octaveReadsWorkbook()
    {
        QFETCH(bool, names);
        Attributes a = options(true, TimeFormat::Relative);
        a.addCellNames = names;
        a.sheetSize = 2; // three sheets: 0-2 s, 2-4 s and the last records
        const QString xlsx = convert(a, QStringLiteral("octave%1.xlsx").arg(int(names)));
        QVERIFY(!xlsx.isEmpty());
        QProcess octave;
        octave.start(QStringLiteral(VORUN_OCTAVE), {QStringLiteral("--no-gui"), QStringLiteral("--quiet"),
                                                     QStringLiteral(VORUN_OCTAVE_READBACK), xlsx});
        QVERIFY(octave.waitForFinished(120000));
        QVERIFY2(octave.exitCode() == 0, octave.readAllStandardError().constData());
        const QList<QByteArray> lines = octave.readAllStandardOutput().split('\n');
        QCOMPARE(lines.size(), 7); // a line of numbers and one of text per sheet, then the end
        int record = 0; // the sheets' rows, one after the other, are the records
        for (int sheet = 0; sheet < 3; ++sheet) {
            const QList<QByteArray> f = lines.at(2 * sheet).split(' ');
            QVERIFY2(f.value(0).startsWith(QByteArray::number(2 * sheet) + "s-"), f.value(0).constData());
            const int n = f.value(2).toInt();
            QVERIFY(n > 0 && record + n <= kRecords);
            QCOMPARE(f.value(3).toInt(), 4);
            QCOMPARE(f.size(), 4 + 4 * n);
            for (int k = 0; k < 4; ++k)
                for (int i = 0; i < n; ++i) {
                    const double want = k == 0 ? stampOf(record + i) : valueOf(record + i, k);
                    const quint64 bits = f.at(4 + k * n + i).toULongLong(nullptr, 16);
                    double got;
                    std::memcpy(&got, &bits, 8);
                    QVERIFY2(got == want, qPrintable(QStringLiteral("sheet %1 record %2 column %3: %4")
                                                         .arg(sheet).arg(record + i).arg(k).arg(got, 0, 'g', 17)));
                }
            record += n;
            QCOMPARE(lines.at(2 * sheet + 1),
                     QByteArray(names && sheet == 0 ? "text|Time, sec|#0, \xCE\xBC" "A|#1, V|#2, V" : "text"));
        }
        QCOMPARE(record, kRecords);
    }
};

QTEST_GUILESS_MAIN(TestClients)
#include "tst_clients.moc"
