#pragma once
// The holder of one workbook for one conversion: the writer fills
// `workbook`, save() writes it out.

#include "export/xlsx/workbook.h"

#include <QObject>
#include <QString>

class Book : public QObject
{
    Q_OBJECT

public:
    // The workbook is created with an empty author.
    explicit Book(QObject *parent = nullptr);

    // Writes the workbook to fileName; true when the whole package was
    // written. An earlier file of that name is replaced only then.
    bool save(QString &fileName);

    // Where the sheets' data waits until save(): best the output's folder,
    // so the space is taken on the target's disk. Set it before the writer
    // runs; the default is the system's temporary folder.
    void setTempFolder(const QString &folder);

    // Rows could not be streamed out (a full disk); such a workbook cannot
    // be saved.
    bool streamingFailed() const { return workbook.streamingFailed(); }

    SimpleXlsx::CWorkbook workbook;
};
