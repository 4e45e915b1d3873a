// The MAT and HDF5 writers, read back by the clients users have: h5py
// (every value bit for bit, the layout, the facts) and Octave's load (the
// same numbers; run only where Octave is installed). Also the writers'
// failures: a folder that is not there, a disk that fills up.

#include "export/averagesink.h"
#include "export/convert.h"
#include "export/h5file.h"
#include "export/h5sink.h"
#include "export/matsink.h"
#include "recording/attributes.h"
#include "recording/format.h"
#include "recording/pass.h"
#include "system/filename.h"
#include "tests/support/recordingbuilder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <hdf5.h>
#include <memory>
#include <sys/resource.h>

using namespace vorun;

namespace {

// A recording given record by record, and what its output must hold.
struct Fixture {
    qint32 version = 2;
    qint8 channels = 3;
    quint8 mask = 0x07;
    qint16 period = 1;
    qint64 startTime = 0;
    QString startText; // the start time the output must give, if any
    QVector<QVector<double>> records; // time stamp, then the values
    qint64 startSec = 0;
    qint64 length = -1;
    int first = 0;  // the records the output holds
    int count = -1; // -1: to the end
    double average = 0; // averaged rows instead:
    double interval = -1; // the interval the rows average, when not the one typed
    bool minMax = false;
    QVector<QVector<double>> rows; // what they hold

    QByteArray bytes() const
    {
        RecordingBuilder b;
        b.version(version).channels(channels, mask).samplePeriod(period).startTime(startTime);
        QByteArray body;
        for (const QVector<double> &r : records)
            body.append(reinterpret_cast<const char *>(r.constData()), int(r.size() * sizeof(double)));
        return b.rawRecordBytes(body).bytes();
    }
    int held() const { return average > 0 ? rows.size() : count < 0 ? records.size() - first : count; }
    // Column k of the output (0: time) as little-endian bytes.
    QByteArray column(int k) const
    {
        QByteArray out;
        for (int i = 0; i < held(); ++i) {
            const double &v = average > 0 ? rows[i][k] : records[first + i][k];
            out.append(reinterpret_cast<const char *>(&v), sizeof(double));
        }
        return out;
    }
};

double bits(quint64 b)
{
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// The values a double can hold that a writer might lose: NaNs of either
// sign with payloads, infinities, negative zero, subnormals, the extremes.
const QVector<double> kSpecials = {
    bits(0x7ff8000000000000), bits(0xfff8000000000123), bits(0x7ff4000000000001), // quiet, payload, signalling
    bits(0x7ff0000000000000), bits(0xfff0000000000000), -0.0,                      // inf, -inf, -0
    bits(1), bits(0x800fffffffffffff), 1.7976931348623157e308, -2.2250738585072014e-308,
    0.1, 0.30000000000000004, -1234.5678,
};

Fixture fixtureNamed(const QString &name)
{
    Fixture f;
    if (name == QLatin1String("specials")) {
        // Version 2 with a start time, three channels, every special value
        // in every column, the time column included.
        f.startTime = 1765432109876;
        f.startText = QStringLiteral("2025-12-11T05:48:29.876Z");
        for (int i = 0; i < kSpecials.size(); ++i)
            f.records.append({i * 1e-4, kSpecials[i], kSpecials[(i + 4) % kSpecials.size()],
                              kSpecials[(i + 8) % kSpecials.size()]});
        f.records.append({bits(0x7ff8000000000042), 1, 2, 3}); // a NaN time stamp
        f.records.append({1.0, 4, 5, 6});                       // the duration
    } else if (name == QLatin1String("sparse mask, version 1")) {
        // Channels 0 and 2; no start time in a version 1 header.
        f.version = 1;
        f.channels = 2;
        f.mask = 0x05;
        f.period = 20;
        for (int i = 0; i < 5; ++i)
            f.records.append({i * 2e-3, -i * 0.5, i * 1e6});
    } else if (name == QLatin1String("no channels, zero start time")) {
        f.channels = 0;
        f.mask = 0;
        for (int i = 0; i < 3; ++i)
            f.records.append(QVector<double>{i * 1e-4});
    } else if (name == QLatin1String("several blocks")) {
        // Blocks of the writers are 65536 records; random bit patterns
        // cover every exponent and payload.
        f.channels = 1;
        f.mask = 0x02;
        f.startTime = -86400000; // before the epoch
        f.startText = QStringLiteral("1969-12-31T00:00:00.000Z");
        quint64 x = 88172645463325252ull;
        const int n = 2 * ColumnSink::kBlockRecords + 5;
        for (int i = 0; i < n; ++i) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            f.records.append({i * 1e-4, bits(x)});
        }
    } else if (name == QLatin1String("range")) {
        // Seconds 1 to 2 of 3 at 2500 records per second.
        f.period = 4;
        f.startTime = 1;
        f.startText = QStringLiteral("1970-01-01T00:00:00.001Z");
        for (int i = 0; i < 7500; ++i)
            f.records.append({i * 4e-4, double(i), -double(i), i * 0.125});
        f.startSec = 1;
        f.length = 1;
        f.first = 2500;
        f.count = 2500;
    } else if (name == QLatin1String("range at period 7")) {
        // Seconds 1 to 2 at 700 us: records 1428 (0.9996 s) to 2856, the
        // record of second 2 (2857) excluded.
        f.channels = 1;
        f.mask = 0x01;
        f.period = 7;
        for (int i = 0; i < 5 * 10000 / 7 + 1; ++i)
            f.records.append({i * 7e-4, double(i)});
        f.startSec = 1;
        f.length = 1;
        f.first = 1428;
        f.count = 1429;
    } else if (name == QLatin1String("averaged over half a record")) {
        // Rows of whole records: half of one is one.
        f.channels = 1;
        f.mask = 0x01;
        for (int i = 0; i < 3; ++i)
            f.records.append({i * 1e-4, 0.5 * i});
        f.average = 5e-5;
        f.interval = 1e-4;
        f.rows = f.records;
    } else if (name == QLatin1String("averaged with minima and maxima")) {
        // Two records a row: the means, minima and maxima are exact here.
        f.channels = 2;
        f.mask = 0x03;
        for (int i = 0; i < 5; ++i)
            f.records.append({i * 1e-4, 1.0 + 2 * i, -4.0 * i});
        f.average = 2e-4;
        f.minMax = true;
        f.rows = {{0, 2, 1, 3, -2, -4, -0.0}, // -4.0 * 0 is -0
                  {2e-4, 6, 5, 7, -10, -12, -8}, {4e-4, 9, 9, 9, -16, -16, -16}};
    }
    return f;
}

QVector<int> channelsOf(quint8 mask)
{
    QVector<int> c;
    for (int k = 0; k < 8; ++k)
        if (mask & (1u << k))
            c << k;
    return c;
}

// The script prints numbers as float.hex(); strtod reads that exactly.
double fromHex(const QJsonValue &v)
{
    return std::strtod(v.toString().toLatin1().constData(), nullptr);
}

QJsonObject readBack(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral(VORUN_PYTHON), {QStringLiteral(VORUN_H5READBACK_PY), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("%s", p.readAllStandardError().constData());
        return QJsonObject();
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// What an HDF5 file stores of each dataset: its extent, its filters, and
// each chunk's filter mask and bytes as they are on disk (a file holds the
// datasets' modification times too, in whole seconds).
QMap<QString, QList<QByteArray>> storedColumns(const QString &path)
{
    QMap<QString, QList<QByteArray>> out;
    const hid_t file = H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT);
    if (file < 0)
        return out;
    QStringList names;
    H5G_info_t root;
    if (H5Gget_info(file, &root) >= 0)
        for (hsize_t i = 0; i < root.nlinks; ++i) {
            char name[64] = {};
            H5Lget_name_by_idx(file, ".", H5_INDEX_NAME, H5_ITER_INC, i, name, sizeof name, H5P_DEFAULT);
            names << QString::fromUtf8(name);
        }
    for (const QString &name : names) {
        QList<QByteArray> &stored = out[name];
        const hid_t set = H5Dopen2(file, name.toUtf8().constData(), H5P_DEFAULT);
        const hid_t space = H5Dget_space(set);
        hsize_t extent = 0;
        H5Sget_simple_extent_dims(space, &extent, nullptr);
        stored << "extent " + QByteArray::number(qulonglong(extent));
        const hid_t create = H5Dget_create_plist(set);
        for (int k = 0; k < H5Pget_nfilters(create); ++k) {
            unsigned flags = 0, values[8];
            std::size_t count = 8;
            const H5Z_filter_t id = H5Pget_filter2(create, unsigned(k), &flags, &count, values, 0, nullptr, nullptr);
            QByteArray filter = "filter " + QByteArray::number(int(id));
            for (std::size_t i = 0; i < count && id == H5Z_FILTER_DEFLATE; ++i)
                filter += " " + QByteArray::number(values[i]);
            stored << filter;
        }
        hsize_t chunks = 0;
        H5Dget_num_chunks(set, space, &chunks);
        for (hsize_t i = 0; i < chunks; ++i) {
            hsize_t offset = 0, size = 0;
            unsigned mask = 0;
            haddr_t address = 0;
            H5Dget_chunk_info(set, space, i, &offset, &mask, &address, &size);
            QByteArray bytes(int(size), Qt::Uninitialized);
            uint32_t readMask = 0;
            H5Dread_chunk(set, H5P_DEFAULT, &offset, &readMask, bytes.data());
            stored << "chunk " + QByteArray::number(qulonglong(offset)) + " mask " + QByteArray::number(mask) << bytes;
        }
        H5Pclose(create);
        H5Sclose(space);
        H5Dclose(set);
    }
    H5Fclose(file);
    return out;
}

std::unique_ptr<RecordSink> sinkFor(const QString &format, const QString &out, const Attributes &a,
                                    const QString &recording)
{
    if (format == QLatin1String("mat"))
        return std::make_unique<MatSink>(QFile::encodeName(out), a, recording);
    return std::make_unique<H5Sink>(QFile::encodeName(out), a, recording);
}

} // namespace

class TestColumnOutputs : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Writes the fixture's recording and converts it; the output's path.
    QString convert(const Fixture &f, const QString &format, bool compress = false, PassResult *result = nullptr)
    {
        const QString recording = dir.filePath(QStringLiteral("in.vorun"));
        QFile rec(recording);
        if (!rec.open(QIODevice::WriteOnly) || rec.write(f.bytes()) < 0)
            qFatal("cannot write the fixture");
        rec.close();
        Attributes a;
        a.startSec = f.startSec;
        a.convertLength = f.length;
        a.compress = compress;
        a.averageSeconds = f.average;
        a.averageMinMax = f.minMax;
        const QString out = dir.filePath(QStringLiteral("out.") + format);
        QFile::remove(out);
        auto sink = sinkFor(format, out, a, recording);
        QFile in(recording);
        PassContext ctx;
        AveragingSink rows(*sink, f.average, f.minMax);
        const PassResult r = f.average > 0 ? runPass(in, a, rows, nullptr, ctx) : runPass(in, a, *sink, nullptr, ctx);
        if (result)
            *result = r;
        return out;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void readByH5py_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<bool>("compress");
        const char *fixtures[] = {"specials", "sparse mask, version 1", "no channels, zero start time",
                                  "several blocks", "range", "range at period 7", "averaged over half a record",
                                  "averaged with minima and maxima"};
        for (const char *format : {"mat", "h5"})
            for (const char *name : fixtures)
                QTest::newRow(QByteArray(format).append(": ").append(name).constData())
                    << QString::fromLatin1(format) << QString::fromLatin1(name) << false;
        QTest::addRow("h5, compressed: specials") << "h5" << "specials" << true;
        QTest::addRow("h5, compressed: several blocks") << "h5" << "several blocks" << true;
    }

    // Every value bit for bit in its column, the columns' layout, and the
    // facts, which both formats hold under the same names.
    void readByH5py()
    {
        QFETCH(QString, format);
        QFETCH(QString, fixture);
        QFETCH(bool, compress);
        const Fixture f = fixtureNamed(fixture);
        PassResult r;
        const QString out = convert(f, format, compress, &r);
        QVERIFY(r.ok);
        const QJsonObject o = readBack(out);
        QVERIFY(!o.isEmpty());
        const bool mat = format == QLatin1String("mat");

        const QVector<int> channels = channelsOf(f.mask);
        QStringList names{QStringLiteral("time")};
        QVector<int> channelOf{-1};
        for (const int c : channels)
            for (const char *suffix : {"", "_min", "_max"})
                if (!*suffix || f.minMax) {
                    names << QStringLiteral("ch%1").arg(c) + QLatin1String(suffix);
                    channelOf << c;
                }
        const QJsonObject columns = o.value(QLatin1String("columns")).toObject();
        QStringList got = columns.keys();
        QStringList want = names;
        got.sort();
        want.sort();
        QCOMPARE(got, want);
        for (int k = 0; k < names.size(); ++k) {
            const QJsonObject c = columns.value(names[k]).toObject();
            QCOMPARE(c.value(QLatin1String("hex")).toString().toLatin1(), f.column(k).toHex());
            const QJsonObject attrs = c.value(QLatin1String("attrs")).toObject();
            QCOMPARE(c.value(QLatin1String("dtype")).toString(), QStringLiteral("float64"));
            // MATLAB's column vectors are N x 1, which HDF5 stores as 1 x N.
            const QJsonArray shape = c.value(QLatin1String("shape")).toArray();
            QCOMPARE(shape, mat ? QJsonArray({1, f.held()}) : QJsonArray({f.held()}));
            const QJsonArray maxshape = c.value(QLatin1String("maxshape")).toArray();
            QCOMPARE(maxshape.last().toInt(), -1); // growable
            QCOMPARE(c.value(QLatin1String("filters")).toArray().size(), compress ? 2 : 0);
            if (mat) {
                QCOMPARE(attrs.value(QLatin1String("MATLAB_class")).toString(), QStringLiteral("double"));
            } else {
                QCOMPARE(attrs.value(QLatin1String("unit")).toString(),
                         k == 0 ? QStringLiteral("s") : channelOf[k] == 0 ? QStringLiteral("\u00B5A") : QStringLiteral("V"));
                if (k > 0)
                    QCOMPARE(attrs.value(QLatin1String("channel")).toInt(), channelOf[k]);
            }
        }

        // The facts, normalized by the script: numbers as float.hex().
        QJsonObject facts;
        if (mat) {
            QVERIFY(o.value(QLatin1String("userblock")).toString().startsWith(QLatin1String("MATLAB 7.3 MAT-file")));
            QCOMPARE(o.value(QLatin1String("userblockSize")).toInt(), 512);
            const QJsonObject info = o.value(QLatin1String("info")).toObject();
            QCOMPARE(info.value(QLatin1String("class")).toString(), QStringLiteral("struct"));
            const QJsonObject fields = info.value(QLatin1String("values")).toObject();
            QCOMPARE(info.value(QLatin1String("fields")).toArray().size(), fields.size());
            for (auto it = fields.begin(); it != fields.end(); ++it) {
                const QJsonObject v = it.value().toObject();
                if (v.value(QLatin1String("class")).toString() == QLatin1String("char")) {
                    const QJsonArray rows = v.value(QLatin1String("text")).toArray();
                    facts.insert(it.key(), it.key() == QLatin1String("units") ? QJsonValue(rows) : rows.at(0));
                } else {
                    QCOMPARE(v.value(QLatin1String("class")).toString(), QStringLiteral("double"));
                    const QJsonArray values = v.value(QLatin1String("values")).toArray();
                    if (it.key() == QLatin1String("channels")) {
                        QJsonArray ints;
                        for (const QJsonValue &x : values)
                            ints << int(std::strtod(x.toString().toLatin1().constData(), nullptr));
                        facts.insert(it.key(), ints);
                    } else {
                        facts.insert(it.key(), values.at(0));
                    }
                }
            }
        } else {
            QVERIFY(o.value(QLatin1String("info")).isNull());
            facts = o.value(QLatin1String("facts")).toObject();
        }
        QJsonArray wantChannels, wantUnits;
        for (const int c : channels) {
            wantChannels << c;
            wantUnits << (c == 0 ? QStringLiteral("\u00B5A") : QStringLiteral("V"));
        }
        QJsonObject expected{
            {QStringLiteral("channels"), wantChannels},
            {QStringLiteral("units"), wantUnits},
            {QStringLiteral("samplePeriod"), f.period / 10000.0},
            {QStringLiteral("source"), QStringLiteral("in.vorun")},
            {QStringLiteral("rangeStart"), double(f.startSec)},
            {QStringLiteral("rangeLength"), double(f.length)},
            {QStringLiteral("program"), QStringLiteral("VORUN converter")},
            {QStringLiteral("programVersion"), QStringLiteral(VORUN_VERSION)},
        };
        if (!f.startText.isEmpty())
            expected.insert(QStringLiteral("startTime"), f.startText);
        if (f.average > 0)
            expected.insert(QStringLiteral("averageSeconds"), f.interval > 0 ? f.interval : f.average);
        for (const char *number : {"samplePeriod", "rangeStart", "rangeLength", "averageSeconds"})
            if (facts.contains(QLatin1String(number)))
                facts.insert(QLatin1String(number), fromHex(facts.value(QLatin1String(number))));
        QCOMPARE(facts, expected);
    }

    // A name that is not UTF-8 (cp1251 bytes from an archive) keeps its
    // bytes readable in the source fact: escapes, not question marks.
    void sourceOfARawName_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("mat") << "mat";
        QTest::newRow("h5") << "h5";
    }
    void sourceOfARawName()
    {
        QFETCH(QString, format);
        const QByteArray name = QFile::encodeName(dir.path()) + "/\xcf\xf0\xee\xe1\xe0 \xd0\x9f.vorun";
        const QByteArray bytes = fixtureNamed(QStringLiteral("no channels, zero start time")).bytes();
        FILE *file = std::fopen(name.constData(), "wb");
        QVERIFY(file);
        QCOMPARE(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file), size_t(bytes.size()));
        std::fclose(file);
        const QString recording = decodeFileName(name);
        const QString out = dir.filePath(QStringLiteral("raw.") + format);
        QFile::remove(out);
        Attributes a;
        {
            auto sink = sinkFor(format, out, a, recording);
            QFile in(recording);
            PassContext ctx;
            QVERIFY(runPass(in, a, *sink, nullptr, ctx).ok);
        }
        QCOMPARE(::unlink(name.constData()), 0);
        const QJsonObject o = readBack(out);
        const QJsonValue source = format == QLatin1String("mat")
            ? o[QLatin1String("info")][QLatin1String("values")][QLatin1String("source")][QLatin1String("text")][0]
            : o[QLatin1String("facts")][QLatin1String("source")];
        // The valid UTF-8 of the name (a Cyrillic letter) stays as it is.
        QCOMPARE(source.toString(), QString::fromUtf8("\\xcf\\xf0\\xee\\xe1\\xe0 \xd0\x9f.vorun"));
    }

    void loadedByOctave_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("mat") << "mat";
        QTest::newRow("h5") << "h5";
    }

    // Octave's load finds the same numbers; its load keeps MATLAB's texts
    // as their UTF-16 code units (uint16), which char() turns into text.
    void loadedByOctave()
    {
        QFETCH(QString, format);
        if (!QFileInfo::exists(QStringLiteral(VORUN_OCTAVE)))
            QSKIP("Octave is not installed");
        const Fixture f = fixtureNamed(QStringLiteral("specials"));
        PassResult r;
        const QString out = convert(f, format, false, &r);
        QVERIFY(r.ok);
        QProcess p;
        p.start(QStringLiteral(VORUN_OCTAVE), {QStringLiteral("--no-init-file"), QStringLiteral("--no-window-system"),
                                               QStringLiteral("--quiet"), QStringLiteral(VORUN_OCTAVE_READBACK), out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QMap<QString, QString> lines;
        for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                lines.insert(QString::fromLatin1(line.left(line.indexOf(' '))), QString::fromLatin1(line));
        const bool mat = format == QLatin1String("mat");
        const QStringList names{QStringLiteral("time"), QStringLiteral("ch0"), QStringLiteral("ch1"),
                                QStringLiteral("ch2")};
        for (int k = 0; k < names.size(); ++k) {
            QStringList want{names[k], QStringLiteral("double")};
            // The MAT columns are column vectors; a plain HDF5 vector loads as a row.
            want << QString::number(mat ? f.held() : 1) << QString::number(mat ? 1 : f.held());
            const QByteArray bytes = f.column(k);
            for (int i = 0; i < f.held(); ++i) {
                quint64 b;
                std::memcpy(&b, bytes.constData() + i * 8, 8);
                want << QStringLiteral("%1").arg(b, 16, 16, QLatin1Char('0'));
            }
            QCOMPARE(lines.value(names[k]), want.join(QLatin1Char(' ')));
        }
        if (!mat) {
            QCOMPARE(lines.size(), names.size());
            return;
        }
        QCOMPARE(lines.value(QStringLiteral("info.channels")),
                 QStringLiteral("info.channels double 1 3 0000000000000000 3ff0000000000000 4000000000000000"));
        QCOMPARE(lines.value(QStringLiteral("info.samplePeriod")),
                 QStringLiteral("info.samplePeriod double 1 1 3f1a36e2eb1c432d"));
        // "µA", "V ", "V " in column order.
        QCOMPARE(lines.value(QStringLiteral("info.units")),
                 QStringLiteral("info.units uint16 3 2 181 86 86 65 32 32"));
        QString source = QStringLiteral("info.source uint16 1 8");
        for (const QChar c : QStringLiteral("in.vorun"))
            source += QLatin1Char(' ') + QString::number(c.unicode());
        QCOMPARE(lines.value(QStringLiteral("info.source")), source);
        QVERIFY(lines.contains(QStringLiteral("info.startTime")));
        QVERIFY(lines.contains(QStringLiteral("info.programVersion")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<qint64>("fileSizeLimit");
        QTest::addColumn<int>("code");
        for (const char *format : {"mat", "h5"}) {
            QTest::addRow("%s: no such folder", format) << format << false << qint64(-1) << int(CantCreateOutputFile);
            QTest::addRow("%s: no room at all", format) << format << false << qint64(0) << int(CantCreateOutputFile);
        }
        // A file-size limit is not a full disk: the room reserved before
        // the walk does not count against it, and it holds for the memory
        // that a given-up file's last writes go to. So only a failure that
        // the walk meets in its own writes is tried here (the HDF5 writer's
        // blocks go straight to the file); fullDisk() tries a full disk.
        QTest::newRow("h5: a write fails mid-walk") << "h5" << false << qint64(1 << 20) << int(FailedToWrite);
        // Compressed, the recording is walked in blocks: a chunk's write on
        // the pass's thread fails.
        QTest::newRow("h5, compressed: a write fails mid-walk") << "h5" << true << qint64(512 << 10)
                                                                << int(FailedToWrite);
    }

    // A file that cannot be made or filled fails the pass with the code of
    // what went wrong, and nothing of the library's is printed or left open.
    void failures()
    {
        QFETCH(QString, format);
        QFETCH(bool, compress);
        QFETCH(qint64, fileSizeLimit);
        QFETCH(int, code);
        const Fixture f = fixtureNamed(QStringLiteral("several blocks"));
        const QString recording = dir.filePath(QStringLiteral("big.vorun"));
        QFile rec(recording);
        QVERIFY(rec.open(QIODevice::WriteOnly) && rec.write(f.bytes()) > 0);
        rec.close();
        const QString out = fileSizeLimit < 0 ? dir.filePath(QStringLiteral("missing/out.") + format)
                                              : dir.filePath(QStringLiteral("full.") + format);
        QFile::remove(out);
        Attributes a;
        a.compress = compress;
        auto sink = sinkFor(format, out, a, recording);
        QFile in(recording);
        PassContext ctx;
        rlimit saved;
        getrlimit(RLIMIT_FSIZE, &saved);
        const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
        if (fileSizeLimit >= 0) {
            const rlimit lim = {rlim_t(fileSizeLimit), saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        const PassResult r = runPass(in, a, *sink, nullptr, ctx);
        setrlimit(RLIMIT_FSIZE, &saved);
        sink.reset();
        signal(SIGXFSZ, oldHandler);
        QVERIFY(!r.ok);
        QCOMPARE(r.code, code);
    }

    // The room a writer reserves before the walk holds the whole file the
    // library makes (so none of its writes meets a full disk), and not much
    // more (so an output that fits the disk is not refused): one chunk, many
    // chunks with a last one part full, a column each, ten columns.
    void reserveHoldsTheFile_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("channels");
        QTest::addColumn<double>("average"); // with minima and maxima
        for (const char *format : {"mat", "h5"}) {
            for (const int records : {1, 650, 65537, 400001})
                for (const int channels : {0, 3})
                    QTest::addRow("%s, %d records, %d channels", format, records, channels)
                        << format << records << channels << 0.0;
            QTest::addRow("%s, ten columns", format) << format << 200001 << 3 << 0.0002;
        }
    }
    void reserveHoldsTheFile()
    {
        QFETCH(QString, format);
        QFETCH(int, records);
        QFETCH(int, channels);
        QFETCH(double, average);
        const QString recording = dir.filePath(QStringLiteral("reserve.vorun"));
        QVERIFY(writeSyntheticRecording(recording, records, qint8(channels), quint8((1 << channels) - 1), 1,
                                        1765000000000));
        Attributes a;
        a.averageSeconds = average;
        a.averageMinMax = average > 0;
        const QString out = dir.filePath(QStringLiteral("reserve.") + format);
        QFile::remove(out);
        auto sink = sinkFor(format, out, a, recording);
        AveragingSink rows(*sink, a.averageSeconds, true);
        QFile in(recording);
        PassContext ctx;
        const PassResult r = average > 0 ? runPass(in, a, rows, nullptr, ctx) : runPass(in, a, *sink, nullptr, ctx);
        sink.reset();
        QVERIFY(r.ok);
        const qint64 held = AveragingSink::rowsOf(records, average, 1);
        const int columns = 1 + channels * (average > 0 ? 3 : 1);
        const qint64 chunk = format == QLatin1String("h5") ? qMin<qint64>(held, ColumnSink::kBlockRecords)
                                                           : matChunkRows(held);
        const qint64 reserve = reserveFor(held, columns, chunk);
        const qint64 size = QFileInfo(out).size();
        QVERIFY2(size <= reserve, qPrintable(QStringLiteral("%1 > %2").arg(size).arg(reserve)));
        QVERIFY2(reserve - size < (128 << 10), qPrintable(QStringLiteral("%1 for %2").arg(reserve).arg(size)));
    }

    void fullDisk_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("size");
        // The room reserved before the walk is not there.
        QTest::newRow("mat") << "mat" << "1m";
        QTest::newRow("h5") << "h5" << "1m";
        // No room is reserved for compressed data, whose size is not known
        // before, but for the library's own: the disk fills up in the walk.
        QTest::newRow("h5, compressed") << "h5z" << "2m";
    }

    // A disk that fills up: a small file system of its own (a tmpfs in a
    // user and mount namespace, where the system allows one).
    // The write fails with code 6 and the process still ends normally: the
    // HDF5 library crashes at exit after a close whose writes failed, unless
    // the given-up file's writes were sent elsewhere first.
    void fullDisk()
    {
        QFETCH(QString, format);
        QFETCH(QString, size);
        const QString mount = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(mount));
        const QString script = QStringLiteral("mount -t tmpfs -o size=%1 none \"$1\" || exit 99; shift; exec \"$@\"").arg(size);
        QProcess probe;
        probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                                QStringLiteral("sh"), mount, QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            QSKIP("no user and mount namespaces here for a small file system");
        const QString recording = dir.filePath(QStringLiteral("full.vorun"));
        QVERIFY(writeSyntheticRecording(recording, 400000, 3, 0x07, 1, 1765000000000));
        QProcess p;
        p.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                                            QStringLiteral("sh"), mount, QStringLiteral(COLUMNWRITE), format, recording,
                                            mount + QStringLiteral("/out.") + format});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardOutput(), QByteArray("ok 0 code 6\n"));
        QCOMPARE(p.readAllStandardError(), QByteArray());
    }

    // --compress in blocks of one chunk each, whose columns the workers
    // gather from the records, shuffle and deflate: what the walk record by
    // record stores, the same chunks byte for byte with the same filters
    // (and, in the same order, the same file but for the datasets'
    // modification seconds), with whole chunks and a short last one, a
    // range, some of the channels; the monitor hears once a chunk. (readByH5py reads the blocks' file of
    // "several blocks" back, with the filters it declares.)
    void compressedInBlocks_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("chosen"); // the chosen channels' bits
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("chunks");
        QTest::newRow("whole chunks and a short one, one worker") << "several blocks" << 0xFF << 1 << 3;
        QTest::newRow("whole chunks and a short one, three workers") << "several blocks" << 0xFF << 3 << 3;
        QTest::newRow("a range, channels 0 and 2 of three") << "range" << 0x05 << 2 << 1;
        QTest::newRow("a range at period 7") << "range at period 7" << 0xFF << 2 << 1;
        QTest::newRow("specials, a NaN time stamp") << "specials" << 0xFF << 2 << 1;
    }
    void compressedInBlocks()
    {
        QFETCH(QString, fixture);
        QFETCH(int, chosen);
        QFETCH(int, workers);
        QFETCH(int, chunks);
        const Fixture f = fixtureNamed(fixture);
        struct Reset {
            ~Reset() { setBlockWalk(BlockWalk()); }
        } reset;
        struct Points : ConversionMonitor {
            int heard = 0;
            void progress(qint64, qint64) override { ++heard; }
            bool canceled() override { return false; }
        };
        QMap<QString, QList<QByteArray>> stored[2];
        int heard[2] = {};
        for (int inBlocks = 0; inBlocks < 2; ++inBlocks) {
            setBlockWalk({16000, 1, inBlocks ? workers : 0});
            const QString recording = dir.filePath(QStringLiteral("blocks.vorun"));
            QFile rec(recording);
            QVERIFY(rec.open(QIODevice::WriteOnly) && rec.write(f.bytes()) > 0);
            rec.close();
            Attributes a;
            a.startSec = f.startSec;
            a.convertLength = f.length;
            a.compress = true;
            a.chosenChannels = quint8(chosen);
            const QString out = dir.filePath(QStringLiteral("blocks%1.h5").arg(inBlocks));
            QFile::remove(out);
            Points points;
            {
                H5Sink sink(QFile::encodeName(out), a, recording);
                QFile in(recording);
                PassContext ctx;
                QVERIFY(runPass(in, a, sink, &points, ctx).ok);
            }
            stored[inBlocks] = storedColumns(out);
            heard[inBlocks] = points.heard;
        }
        QCOMPARE(stored[0].size(), 1 + channelsOf(f.mask & chosen).size());
        QCOMPARE(stored[0].first().mid(1, 2), (QList<QByteArray>{"filter 2", "filter 1 1"})); // shuffle, deflate 1
        QCOMPARE(stored[0].first().size(), 3 + 2 * chunks);
        QVERIFY(stored[1] == stored[0]);
        QCOMPARE(heard[1], chunks);
        QVERIFY(heard[0] > chunks || f.held() <= 1000); // record by record: every 1000th record
    }

    // A cancel after the first of three chunks: the run is canceled and the
    // earlier output stays, with no temporary left beside it.
    void compressedInBlocksCanceled()
    {
        struct Reset {
            ~Reset() { setBlockWalk(BlockWalk()); }
        } reset;
        setBlockWalk({16000, 1, 2});
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString recording = work.filePath(QStringLiteral("cancel.vorun"));
        QFile rec(recording);
        QVERIFY(rec.open(QIODevice::WriteOnly) && rec.write(fixtureNamed(QStringLiteral("several blocks")).bytes()) > 0);
        rec.close();
        const QString target = work.filePath(QStringLiteral("cancel.h5"));
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write("earlier output\n") > 0);
        earlier.close();
        struct CancelAfterOne : ConversionMonitor {
            int heard = 0;
            void progress(qint64, qint64) override { ++heard; }
            bool canceled() override { return heard > 0; }
        } monitor;
        Attributes a;
        a.format = OutputFormat::H5;
        a.compress = true;
        const ConvertResult r = convertRecording(recording, target, a, &monitor);
        QVERIFY(r.canceled);
        QVERIFY(!r.ok);
        QCOMPARE(monitor.heard, 1);
        QFile check(target);
        QVERIFY(check.open(QIODevice::ReadOnly));
        QCOMPARE(check.readAll(), QByteArray("earlier output\n"));
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("cancel.h5"), QStringLiteral("cancel.vorun")}));
    }
};

QTEST_GUILESS_MAIN(TestColumnOutputs)
#include "tst_columnoutputs.moc"
