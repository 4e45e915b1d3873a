#pragma once
// The window's face of the recording core: reads a recording's summary and
// converts it under a progress dialog whose Cancel button stops the pass.

#include "export/convert.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>

namespace vorun {
struct PassContext;
}
class QProgressDialog;

class SwapFile : public QObject
{
    Q_OBJECT

public:
    explicit SwapFile(QObject *parent = nullptr);
    ~SwapFile() override;

    // The summary of a recording; emits the code of any failure.
    SwapFileInfo swapFileInfo(QString &fileName);

    // One whole conversion through the core's conversion call, the one
    // vorun-convert makes: the recording into `output`, replaced only when
    // the new output is complete. The conversion dialog shows the walk;
    // savingStarted() is emitted when a workbook's save begins and
    // savingProgress() as it goes. Emits the code of a failure; a cancel
    // sets `canceled`.
    bool convert(QString &fileName, const QString &output, Attributes &attributes);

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
    QString dialogTitle; // the conversion dialog's title
    // A batch's file: the dialog also offers "Stop batch", which cancels the
    // file and sets stopBatch.
    bool offerStopBatch = false;
    bool stopBatch = false;
    // The numbers of the texts a conversion makes are written in it: the
    // interface language's.
    QLocale locale;
    // What the last convert() reported besides its outcome: the reason of a
    // failure, the sheet limit of a workbook that stopped early.
    vorun::ConvertResult result;

signals:
    void swapFileError(int _code);
    // The rows are all written and the workbook's save begins.
    void savingStarted();
    // The share of the workbook stored, 0..1.
    void savingProgress(double fraction);

private:
    class Monitor;
    void showDialog();
    void disposeDialog();
    // Takes over what a pass read: the header, the channels, the duration.
    void takePass(const vorun::PassContext &state);
};
