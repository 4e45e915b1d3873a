#include "export/convert.h"

#include "export/csvsink.h"
#include "export/outputname.h"
#include "recording/format.h"
#include "recording/swapfileinfo.h"

#include <QFile>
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

} // namespace

bool xlsxAvailable()
{
    return false;
}

ConvertResult convertRecording(const QString &recording, const QString &output,
                               const Attributes &options, ConversionMonitor *monitor)
{
    if (isSameFile(recording, output)) {
        ConvertResult r;
        r.code = CantCreateOutputFile;
        return r;
    }
    if (options.xlsx) {
        ConvertResult r;
        r.code = InternalFileError; // no workbook writer in this build
        return r;
    }
    return convertCsv(recording, output, options, monitor);
}

} // namespace vorun
