/*
 * Gives the workbook tests two views of a file on disk: the cells, as a Python child process
 * prints them in JSON, and the package itself, through minizip and a direct walk over the ZIP
 * records. The functions share no state; each opens the path anew and reports failure in what it
 * returns or in its out-parameters.
 */
#include "tests/xlsx/xlsxtestutil.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtEndian>

#include <minizip/unzip.h>

#include <cstdlib>

Readback readBack(const QString &path)
{
    Readback r;
    QProcess p;
    p.start(QStringLiteral(VORUN_PYTHON), {QStringLiteral(VORUN_READBACK_PY), path});
    // Waits up to five minutes; a process that could not be started fails here too.
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        r.error = QStringLiteral("openpyxl: ") + QString::fromUtf8(p.readAllStandardError());
        // With nothing on stderr only the prefix is left, so the process's own error string is
        // added to say what happened.
        if (r.error.trimmed() == QLatin1String("openpyxl:"))
            r.error += p.errorString();
        return r;
    }
    const QJsonObject doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    for (const QJsonValue &t : doc.value(QStringLiteral("titles")).toArray())
        r.titles << t.toString();
    for (const QJsonValue &s : doc.value(QStringLiteral("sheets")).toArray()) {
        ReadSheet sheet;
        for (const QJsonValue &row : s.toArray()) {
            ReadRow cells;
            for (const QJsonValue &c : row.toArray()) {
                const QJsonArray pair = c.toArray();
                ReadCell cell;
                cell.type = pair.at(0).toString().toLatin1().at(0);
                // Numbers arrive as JSON strings as well, so strtod sees the digits as they were
                // printed.
                if (cell.type == 'n')
                    cell.number = std::strtod(pair.at(1).toString().toLatin1().constData(), nullptr);
                else
                    cell.text = pair.at(1).toString();
                cells << cell;
            }
            sheet << cells;
        }
        r.sheets << sheet;
    }
    return r;
}

QByteArray zipEntry(const QString &path, const QString &name, bool *found, bool *crcOk)
{
    QByteArray data;
    if (found)
        *found = false;
    if (crcOk)
        *crcOk = false;
    unzFile z = unzOpen64(QFile::encodeName(path).constData());
    if (!z)
        return data;
    if (unzLocateFile(z, name.toUtf8().constData(), 1) == UNZ_OK && unzOpenCurrentFile(z) == UNZ_OK) {
        if (found)
            *found = true;
        char buffer[65536];
        int n;
        while ((n = unzReadCurrentFile(z, buffer, sizeof buffer)) > 0)
            data.append(buffer, n);
        // minizip reports a CRC mismatch on closing, and only once the entry was read to its end,
        // so both n == 0 and the close result count.
        const int close = unzCloseCurrentFile(z);
        if (crcOk)
            *crcOk = n == 0 && close == UNZ_OK;
    }
    unzClose(z);
    return data;
}

ZipLayout zipLayout(const QString &path)
{
    ZipLayout layout;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return layout;
    const QByteArray bytes = f.readAll();
    const auto u16 = [&](qint64 at) { return qFromLittleEndian<quint16>(bytes.constData() + at); };
    const auto u32 = [&](qint64 at) { return qFromLittleEndian<quint32>(bytes.constData() + at); };
    // The end record is then the last 22 bytes: in a 1000-byte file it starts at 978.
    const qint64 eocd = bytes.size() - 22; // no archive comment
    if (eocd < 0 || u32(eocd) != 0x06054b50)
        return layout;
    // The Zip64 locator takes the 20 bytes right before the end record.
    layout.zip64 = bytes.contains(QByteArray("PK\x06\x06", 4)) && eocd >= 20 && u32(eocd - 20) == 0x07064b50;
    const quint16 entries = u16(eocd + 10);
    qint64 at = u32(eocd + 16);
    for (int i = 0; i < entries; ++i) {
        // 46 is the fixed part of a central header. Stopping early keeps the names gathered so
        // far, with valid still false.
        if (at + 46 > bytes.size() || u32(at) != 0x02014b50)
            return layout;
        const quint16 flags = u16(at + 8);
        const quint16 nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const quint32 local = u32(at + 42);
        layout.names << QString::fromUtf8(bytes.mid(at + 46, nameLen));
        layout.extraFields |= extraLen != 0;
        layout.dataDescriptor |= (flags & 0x08) != 0;
        if (local + 30 > quint32(bytes.size()) || u32(local) != 0x04034b50)
            return layout;
        // The local header carries its own extra length, separate from the central one.
        layout.extraFields |= u16(local + 28) != 0;
        at += 46 + nameLen + extraLen + commentLen;
    }
    layout.valid = true;
    return layout;
}
