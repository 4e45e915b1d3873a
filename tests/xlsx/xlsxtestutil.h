#pragma once
// Reading workbooks back in the tests: the raw package (entries, CRCs and
// ZIP records) through minizip, the cells through openpyxl.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct ReadCell {
    char type = '-'; // n number, s text, e error, - empty
    double number = 0.0;
    QString text;
};
using ReadRow = QVector<ReadCell>;
using ReadSheet = QVector<ReadRow>;

struct Readback {
    QString error; // empty when openpyxl read the workbook without complaint
    QStringList titles;
    QVector<ReadSheet> sheets;
};

// The workbook as openpyxl sees it.
Readback readBack(const QString &path);

// One entry of the package, decompressed; crcOk is false when the stored
// CRC does not match.
QByteArray zipEntry(const QString &path, const QString &name, bool *found = nullptr, bool *crcOk = nullptr);

struct ZipLayout {
    QStringList names;        // central directory order
    bool extraFields = false; // any extra field in a local or central header
    bool zip64 = false;       // a Zip64 end record or locator
    bool dataDescriptor = false;
    bool valid = false;
};
ZipLayout zipLayout(const QString &path);
