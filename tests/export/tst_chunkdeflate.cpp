// Chunks filtered on the workers: the bytes the library itself stores for
// the same values through its shuffle and deflate filters, handed back in
// order whatever the number of workers, also for a column filtered straight
// out of records; a failed write stops the rest, and
// chunks still under way are waited for when the work is given up.

#include "export/chunkdeflate.h"

#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <hdf5.h>
#include <limits>
#include <vector>

using namespace vorun;

namespace {

std::vector<double> valuesOf(int n)
{
    // Slowly changing readings with noise in the low bits, as a recording
    // has them, and a few special values.
    std::vector<double> v(static_cast<std::size_t>(n));
    quint64 x = 0x9e3779b97f4a7c15ull;
    for (int i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        v[std::size_t(i)] = i * 1e-4 + double(x % 1000) * 1e-9;
    }
    if (n > 3) {
        v[1] = -0.0;
        v[2] = std::numeric_limits<double>::quiet_NaN();
        v[3] = std::numeric_limits<double>::infinity();
    }
    return v;
}

// The chunks the library stores for `values` written through its own
// filters, in chunks of `chunk`, each with its filter mask.
struct Stored {
    QByteArray bytes;
    quint32 mask = 0;
};

// A stored chunk of `chunk` doubles inflated, or nothing if it is no zlib
// stream of that size.
QByteArray inflated(const QByteArray &stored, int chunk)
{
    QByteArray out(chunk * int(sizeof(double)), Qt::Uninitialized);
    uLongf size = uLongf(out.size());
    if (uncompress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(stored.constData()),
                   uLong(stored.size())) != Z_OK || size != uLongf(out.size()))
        return QByteArray();
    return out;
}

QVector<Stored> libraryChunks(const QString &path, const std::vector<double> &values, hsize_t chunk, int level)
{
    QVector<Stored> out;
    const hsize_t size = values.size(), unlimited = H5S_UNLIMITED;
    const hid_t file = H5Fcreate(QFile::encodeName(path).constData(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t space = H5Screate_simple(1, &size, &unlimited);
    const hid_t create = H5Pcreate(H5P_DATASET_CREATE);
    H5Pset_chunk(create, 1, &chunk);
    H5Pset_shuffle(create);
    H5Pset_deflate(create, unsigned(level));
    const hid_t set = H5Dcreate2(file, "v", H5T_IEEE_F64LE, space, H5P_DEFAULT, create, H5P_DEFAULT);
    if (H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0 && H5Dflush(set) >= 0) {
        for (hsize_t offset = 0; offset < size; offset += chunk) {
            hsize_t bytes = 0;
            Stored s;
            if (H5Dget_chunk_storage_size(set, &offset, &bytes) < 0)
                break;
            s.bytes.resize(int(bytes));
            if (H5Dread_chunk(set, H5P_DEFAULT, &offset, &s.mask, s.bytes.data()) < 0)
                break;
            out << s;
        }
    }
    H5Dclose(set);
    H5Pclose(create);
    H5Sclose(space);
    H5Fclose(file);
    return out;
}

struct Taken {
    int column;
    qint64 offset;
    int values;
    QByteArray bytes;
};

} // namespace

class TestChunkDeflate : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private Q_SLOTS:
    void initTestCase() { QVERIFY(dir.isValid()); }

    void sameBytesAsTheLibrary_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("level");
        QTest::newRow("whole chunks, on this thread") << 4096 << 4096 * 5 << 0 << 1;
        QTest::newRow("whole chunks, three workers") << 4096 << 4096 * 9 << 3 << 1;
        QTest::newRow("a short last chunk, padded") << 1000 << 2500 << 2 << 1;
        QTest::newRow("one value") << 1 << 1 << 2 << 1;
        QTest::newRow("a higher level") << 3000 << 7000 << 4 << 6;
    }

    // Byte for byte what the library's filters store (so readers decompress
    // them with the standard filters), with every filter applied, in order.
    void sameBytesAsTheLibrary()
    {
        QFETCH(int, chunk);
        QFETCH(int, values);
        QFETCH(int, workers);
        QFETCH(int, level);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        const std::vector<double> v = valuesOf(values);
        const QVector<Stored> want = libraryChunks(dir.filePath(QStringLiteral("lib.h5")), v, hsize_t(chunk), level);
        QCOMPARE(want.size(), (values + chunk - 1) / chunk);

        QVector<Taken> got;
        {
            ChunkDeflater deflater(chunk, level, unsigned(workers), [&](const DeflatedChunk &c) {
                got.append({c.column, c.offset, c.values,
                            QByteArray(reinterpret_cast<const char *>(c.data), int(c.bytes))});
                return NoError;
            });
            // Two columns in turn, as the writer hands them over.
            for (int at = 0; at < values; at += chunk) {
                const int n = qMin(chunk, values - at);
                for (int column = 0; column < 2; ++column)
                    QCOMPARE(deflater.add(column, at, v.data() + at, n), NoError);
            }
            QCOMPARE(deflater.finish(), NoError);
        }
        QCOMPARE(got.size(), 2 * want.size());
        for (int i = 0; i < got.size(); ++i) {
            const int k = i / 2;
            QCOMPARE(got[i].column, i % 2);
            QCOMPARE(got[i].offset, qint64(k) * chunk);
            QCOMPARE(got[i].values, qMin(chunk, values - k * chunk));
            QCOMPARE(want[k].mask, 0u);
            // Level 1 is ISA-L's deflate: other bytes, the same chunk once
            // inflated (the shuffled values, padding included); other
            // levels are zlib's, byte for byte the library's.
            const QByteArray inflatedGot = inflated(got[i].bytes, chunk), inflatedWant = inflated(want[k].bytes, chunk);
            QVERIFY2(!inflatedGot.isEmpty() && inflatedGot == inflatedWant, qPrintable(QStringLiteral("chunk %1").arg(k)));
            if (level != 1)
                QVERIFY2(got[i].bytes == want[k].bytes, qPrintable(QStringLiteral("chunk %1").arg(k)));
        }
    }

    void columnOfRecords_data()
    {
        QTest::addColumn<int>("perRecord"); // doubles per record
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("level");
        QTest::newRow("four slots, a whole chunk") << 4 << 4096 << 4096 << 1;
        QTest::newRow("two slots, a short chunk not of sixteens") << 2 << 4096 << 4091 << 1;
        QTest::newRow("three slots, one value") << 3 << 1000 << 1 << 1;
        QTest::newRow("packed, a short chunk") << 1 << 1000 << 999 << 1;
        QTest::newRow("three slots, a higher level") << 3 << 3000 << 2990 << 6;
    }

    // One column filtered straight out of records (every perRecord-th double,
    // the walk's blocks): the chunk the library stores for that column's
    // values, padded with zeros as it pads an edge chunk.
    void columnOfRecords()
    {
        QFETCH(int, perRecord);
        QFETCH(int, chunk);
        QFETCH(int, values);
        QFETCH(int, level);
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        const std::vector<double> v = valuesOf(values);
        // Slot k holds the values plus k: a column read from the wrong slot
        // or with the wrong stride differs.
        std::vector<double> records(std::size_t(values) * std::size_t(perRecord));
        for (int i = 0; i < values; ++i)
            for (int k = 0; k < perRecord; ++k)
                records[std::size_t(i) * std::size_t(perRecord) + std::size_t(k)] = v[std::size_t(i)] + k;
        const int column = perRecord - 1;
        std::vector<double> wantValues(v.size());
        for (int i = 0; i < values; ++i)
            wantValues[std::size_t(i)] = v[std::size_t(i)] + column;
        const QVector<Stored> want =
            libraryChunks(dir.filePath(QStringLiteral("column.h5")), wantValues, hsize_t(chunk), level);
        QCOMPARE(want.size(), 1);

        ChunkFilter filter(chunk, level);
        QVERIFY(filter.ok());
        QByteArray got(int(ChunkFilter::room(chunk)), Qt::Uninitialized);
        std::size_t bytes = 0;
        QVERIFY(filter.filter(reinterpret_cast<const unsigned char *>(records.data() + column),
                              std::size_t(perRecord) * sizeof(double), values,
                              reinterpret_cast<unsigned char *>(got.data()), bytes));
        got.resize(int(bytes));
        const QByteArray inflatedGot = inflated(got, chunk);
        QVERIFY(!inflatedGot.isEmpty());
        QCOMPARE(inflatedGot, inflated(want[0].bytes, chunk));
        if (level != 1)
            QCOMPARE(got, want[0].bytes);
    }

    void failedWriteStops_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("on this thread") << 0;
        QTest::newRow("four workers") << 4;
    }

    // The first failure is returned from then on, and no chunk after it
    // reaches the writer, though later ones were under way.
    void failedWriteStops()
    {
        QFETCH(int, workers);
        const std::vector<double> v = valuesOf(512);
        int calls = 0;
        ChunkDeflater deflater(64, 1, unsigned(workers), [&](const DeflatedChunk &c) {
            ++calls;
            return c.offset == 3 * 64 ? FailedToWrite : NoError;
        });
        ErrorCode first = NoError;
        for (int at = 0; at < 512 && !first; at += 64)
            first = deflater.add(0, at, v.data() + at, 64);
        const ErrorCode last = deflater.finish();
        QCOMPARE(last, FailedToWrite);
        QCOMPARE(calls, 4);
        QCOMPARE(deflater.add(0, 0, v.data(), 64), FailedToWrite);
    }

    // Given up with chunks under way (a cancel, a failure elsewhere): they
    // are waited for, never written.
    void givenUpUnderWay()
    {
        const std::vector<double> v = valuesOf(1 << 14);
        int calls = 0;
        {
            ChunkDeflater deflater(1 << 12, 1, 4, [&](const DeflatedChunk &) {
                ++calls;
                return NoError;
            });
            QVERIFY(deflater.limit() >= 2);
            for (int at = 0; at < (1 << 14); at += 1 << 12)
                QCOMPARE(deflater.add(0, at, v.data() + at, 1 << 12), NoError);
        }
        QVERIFY(calls <= 4);
    }
};

QTEST_GUILESS_MAIN(TestChunkDeflate)
#include "tst_chunkdeflate.moc"
