/*
 * Converts Qt strings to the byte strings the workbook takes and passes its save result back
 * unchanged.
 */
#include "export/book.h"

#include <QFile>

Book::Book(QObject *parent)
    : QObject(parent)
    , workbook(SimpleXlsx::UniString())
{
}

bool Book::save(QString &fileName)
{
    return workbook.Save(fileName.toUtf8().toStdString());
}

void Book::setTempFolder(const QString &folder)
{
    workbook.setTempFolder(QFile::encodeName(folder).toStdString());
}
