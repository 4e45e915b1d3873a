#include "export/convert.h"

#include "export/atomicoutput.h"
#include "export/averagesink.h"
#include "export/csvsink.h"
#include "export/h5sink.h"
#include "export/matsink.h"
#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"
#include "export/outputname.h"
#include "system/filename.h"
#include "recording/format.h"
#include "recording/summary.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace vorun {

namespace {

// The last moment a cancel is honoured: before the output takes the
// target's place. One that comes during the commit is too late, and the
// run reports the success it is.
ConvertResult commit(AtomicOutput &out, ConversionMonitor *monitor, ConvertResult &r)
{
    if (monitor && monitor->canceled()) {
        r.canceled = true;
        return r;
    }
    r.code = out.commit();
    r.ok = r.code == NoError;
    return r;
}

ConvertResult convertCsv(const QString &recording, AtomicOutput &out,
                         const Attributes &options, ConversionMonitor *monitor)
{
    ConvertResult r;
    QFile in(recording);
    CsvSink sink(out.device(), options);
    const PassResult p = runPassAveraged(in, options, sink, monitor, r.pass);
    r.canceled = p.canceled;
    r.code = p.code;
    r.records = p.records;
    if (!p.ok)
        return r;
    return commit(out, monitor, r);
}

// The workbook streams its rows into the output's folder (a file without a
// name) and is stored into the output only after the pass succeeded.
ConvertResult convertXlsx(const QString &recording, AtomicOutput &out, const Attributes &options,
                          ConversionMonitor *monitor)
{
    ConvertResult r;
    SimpleXlsx::CWorkbook workbook;
    workbook.setTempFolder(encodeFileName(QFileInfo(out.target()).absolutePath()).toStdString());
    if (monitor)
        workbook.setCallbackFunc([monitor](double fraction) { monitor->savingProgress(fraction); });
    QFile in(recording);
    XlsxSink sink(workbook, options);
    const PassResult p = runPassAveraged(in, options, sink, monitor, r.pass);
    r.canceled = p.canceled;
    r.code = p.code;
    r.records = p.records;
    if (!p.ok)
        return r;
    if (sink.sheetLimitReached() && (p.endedEarly || sink.refusedRow())) {
        r.sheetLimitReached = true;
        r.sheets = qint64(workbook.sheetCount());
        r.stoppedAt = sink.stoppedAt();
        r.rangeEnd = options.convertLength >= 0
            ? qMin(r.pass.duration, double(options.startSec + options.convertLength))
            : r.pass.duration;
    }
    if (monitor)
        monitor->saving();
    // The save takes a while for a large workbook: a cancel abandons it.
    workbook.setCancelFunc([monitor] { return monitor && monitor->canceled(); });
    if (!workbook.SaveTo(out.handle())) {
        r.canceled = workbook.saveCanceled();
        // Rows still streaming when the save began may fail in its drain.
        r.code = r.canceled ? NoError : workbook.streamingFailed() ? FailedToWrite : CantSaveFile;
        return r;
    }
    return commit(out, monitor, r);
}

// The MAT and HDF5 libraries open their file by name: they write into the
// output's named temporary, which is committed once they have closed it.
ConvertResult convertColumns(const QString &recording, AtomicOutput &out, const Attributes &options,
                             ConversionMonitor *monitor)
{
    ConvertResult r;
    QFile in(recording);
    std::unique_ptr<RecordSink> sink;
    if (options.format == OutputFormat::Mat)
        sink = std::make_unique<MatSink>(out.temporaryPath(), options, recording);
    else
        sink = std::make_unique<H5Sink>(out.temporaryPath(), options, recording);
    const PassResult p = runPassAveraged(in, options, *sink, monitor, r.pass);
    sink.reset(); // a file not completed is closed here, before it is thrown away
    r.canceled = p.canceled;
    r.code = p.code;
    r.records = p.records;
    if (!p.ok)
        return r;
    return commit(out, monitor, r);
}

} // namespace

ConvertResult convertRecording(const QString &recording, const QString &output,
                               const Attributes &options, ConversionMonitor *monitor)
{
    const QString forbidden = forbiddenOutputReason(recording, output);
    if (!forbidden.isEmpty()) {
        ConvertResult r;
        r.code = CantCreateOutputFile;
        r.detail = forbidden;
        return r;
    }
    const bool byName = options.format == OutputFormat::Mat || options.format == OutputFormat::H5;
    AtomicOutput out(output, byName ? AtomicOutput::Named : AtomicOutput::Unnamed);
    if (const ErrorCode code = out.open()) {
        ConvertResult r;
        r.code = code;
        return r;
    }
    ConvertResult r;
    switch (options.format) {
    case OutputFormat::Xlsx:
        r = convertXlsx(recording, out, options, monitor);
        break;
    case OutputFormat::Mat:
    case OutputFormat::H5:
        r = convertColumns(recording, out, options, monitor);
        break;
    case OutputFormat::Csv:
        r = convertCsv(recording, out, options, monitor);
        break;
    }
    r.detail = passFailureDetail(r.code, r.pass, options);
    return r;
}

QString passFailureDetail(ErrorCode code, const PassContext &pass, const Attributes &options)
{
    // The span was refused because the start lies past the records.
    if (code == FileMappingError && !pass.span.valid() && pass.span.startOffset >= kHeaderSize)
        return startPastEndReason(options.startSec, pass.span, pass.header);
    // A header refused where its code misleads: a short file, a period of 0.
    return code == NoError ? QString() : headerRefusalReason(code, pass.header, pass.fileSize);
}

} // namespace vorun
