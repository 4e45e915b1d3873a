#include "export/convert.h"

#include "export/csvsink.h"
#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"
#include "export/outputname.h"
#include "recording/format.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vorun {

namespace {

ConvertResult convertCsv(const QString &recording, const QString &output,
                         const Attributes &options, ConversionMonitor *monitor)
{
    ConvertResult r;
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly)) {
        r.code = CantCreateOutputFile;
        return r;
    }
    QFile in(recording);
    CsvSink sink(out, options);
    const PassResult p = runPass(in, options, sink, monitor, r.pass);
    r.canceled = p.canceled;
    r.code = p.code;
    if (!p.ok) {
        out.cancelWriting();
        return r;
    }
    if (!out.commit()) {
        r.code = out.error() == QFileDevice::WriteError ? FailedToWrite : CantSaveFile;
        return r;
    }
    r.ok = true;
    return r;
}

// The workbook streams its rows into the output's folder and is written
// there only after the pass succeeded; Save replaces the target atomically.
ConvertResult convertXlsx(const QString &recording, const QString &output, const Attributes &options,
                          ConversionMonitor *monitor, void (*saveProgress)(double))
{
    ConvertResult r;
    SimpleXlsx::CWorkbook workbook;
    workbook.setTempFolder(QFile::encodeName(QFileInfo(output).absolutePath()).toStdString());
    workbook.setCallbackFunc(saveProgress);
    QFile in(recording);
    XlsxSink sink(workbook, options);
    const PassResult p = runPass(in, options, sink, monitor, r.pass);
    r.canceled = p.canceled;
    r.code = p.code;
    if (!p.ok)
        return r;
    if (monitor)
        monitor->saving();
    if (!workbook.Save(output.toUtf8().toStdString())) {
        r.code = CantSaveFile;
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace

ConvertResult convertRecording(const QString &recording, const QString &output,
                               const Attributes &options, ConversionMonitor *monitor,
                               void (*saveProgress)(double))
{
    if (isForbiddenOutput(recording, output)) {
        ConvertResult r;
        r.code = CantCreateOutputFile;
        return r;
    }
    if (options.xlsx)
        return convertXlsx(recording, output, options, monitor, saveProgress);
    return convertCsv(recording, output, options, monitor);
}

} // namespace vorun
