// Baseline for the CSV benchmark: the straightforward toolkit loop, one
// QString::number per field and one QFile::write per line.
// usage: csv_qtloop IN.vorun OUT.csv
#include <QFile>
#include <QString>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly))
        return 1;
    const uchar *p = in.map(0, in.size());
    if (!p)
        return 1;
    const qint8 channels = qint8(p[8]);
    const qint64 rs = (channels + 1) * 8;
    const qint64 n = (in.size() - 632) / rs;
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    for (qint64 i = 0; i < n; ++i) {
        double v[4];
        std::memcpy(v, p + 512 + i * rs, size_t(rs));
        QString line = QString::number(v[0], 'f', 4);
        for (int k = 1; k <= channels; ++k)
            line += QLatin1String(", ") + QString::number(v[k], 'f', 4);
        line += QLatin1Char('\n');
        out.write(line.toLatin1());
    }
    return 0;
}
