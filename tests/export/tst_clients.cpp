// Outputs read back by the tools users open them in: openpyxl reads the
// workbook's date cells, pandas and LibreOffice (in a Russian locale) read
// the CSV with a decimal comma. A recording that spans the end of summer
// time in Kyiv, converted in that zone.

#include "export/convert.h"
#include "export/fixedformat.h"
#include "recording/attributes.h"
#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <cmath>
#include <cstdlib>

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
    static void compareRows(const QJsonArray &rows, TimeFormat format, bool rounded, bool exactValues, int slackUs = 0)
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
                QCOMPARE(fromHex(row.at(0)), fromText(t));
            }
            for (int k = 1; k <= 3; ++k) {
                QCOMPARE(row.at(k).toArray().at(0).toString(), QStringLiteral("n"));
                const double want = exactValues ? valueOf(i, k) : fromText(valueOf(i, k));
                // -0.0000 may come back as either zero.
                QVERIFY2(fromHex(row.at(k)) == want, qPrintable(QStringLiteral("row %1 column %2: %3").arg(i).arg(k).arg(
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
};

QTEST_GUILESS_MAIN(TestClients)
#include "tst_clients.moc"
