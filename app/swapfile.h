#pragma once
// The window's face of the recording core: reads a recording's summary and
// converts it under a progress dialog whose Cancel button stops the pass.

#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>

class QIODevice;
class QProgressDialog;

namespace SimpleXlsx {
class CWorkbook;
class CWorksheet;
}
namespace vorun {
class RecordSink;
}

class SwapFile : public QObject
{
    Q_OBJECT

public:
    explicit SwapFile(QObject *parent = nullptr);
    ~SwapFile() override;

    // The summary of a recording; emits the code of any failure.
    SwapFileInfo swapFileInfo(QString &fileName);
    // Reads and checks the header of the open `file`.
    bool readHeader();

    // Writers. The output belongs to the caller, who commits it (QSaveFile)
    // only when the writer returned true.
    bool toCsv(QString &fileName, Attributes &attributes, QIODevice &output);
    bool toExel(QString &fileName, Attributes &attributes, SimpleXlsx::CWorkbook &workbook);
    void addCellNames(SimpleXlsx::CWorksheet *sheet);

    qint32 version = 2;
    qint32 reserved = 12;
    qint8 channels = 3;
    quint8 channelMask = 0x01;
    qint16 samplePeriod = 1;
    QFile file;
    double duration = 0.0;
    QList<int> channelList;
    qint64 startTime = 0;
    QProgressDialog *conversionDialog = nullptr;
    bool canceled = false;
    QString progressLabel;

signals:
    void swapFileError(int _code);

private:
    class Monitor;
    // The pass shared by both writers: dialog, walk, events, cancel.
    bool runPass(QString &fileName, Attributes &attributes, vorun::RecordSink &sink);
    void disposeDialog();
};
