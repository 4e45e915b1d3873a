#include "export/convert.h"

#include "export/atomicoutput.h"
#include "export/averagesink.h"
#include "export/columnroom.h"
#include "export/columnsink.h"
#include "export/columnwriters.h"
#include "export/csvsink.h"
#include "export/estimate.h"
#include "export/xlsx/workbook.h"
#include "export/xlsxsink.h"
#include "export/outputname.h"
#include "system/filename.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/mappedcopy.h"
#include "recording/summary.h"
#include "recording/attributes.h"
#include "recording/channelchoice.h"
#include "recording/swapfileinfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vorun {

namespace {

QString tooLarge()
{
    return QCoreApplication::translate("MainWindow", "File too large");
}

// The process's file size limit (ulimit -f) in bytes, -1 when it has none.
qint64 fileSizeLimit()
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return -1;
    return qint64(qMin<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<qint64>::max())));
}

// The file open at `fd` has reached the file size limit: the write that
// failed there met it (EFBIG).
bool atFileSizeLimit(int fd)
{
    const qint64 limit = fileSizeLimit();
    struct stat st;
    return limit >= 0 && fd >= 0 && ::fstat(fd, &st) == 0 && qint64(st.st_size) >= limit;
}

// The bytes a file system has free for this process: root may use the
// blocks it keeps back from others.
qint64 freeBytes(const struct statvfs &fs)
{
    return qint64(::geteuid() == 0 ? fs.f_bfree : fs.f_bavail) * qint64(fs.f_frsize);
}

// The disk of the file open at `fd` is full: the write that failed there
// found no room (ENOSPC). A write takes what room there is before it fails,
// so what is left is less than the blocks of one.
bool atFullDisk(int fd)
{
    struct statvfs fs;
    return fd >= 0 && ::fstatvfs(fd, &fs) == 0 && freeBytes(fs) < qint64(64 << 10);
}

// A failed write gets its reason when the file size limit or a full disk
// caused it.
void explainWriteFailure(ConvertResult &r, std::initializer_list<int> written)
{
    if (r.ok || r.canceled || (r.code != FailedToWrite && r.code != CantSaveFile))
        return;
    for (const int fd : written)
        if (atFileSizeLimit(fd)) {
            r.code = FailedToWrite;
            r.detail = tooLarge();
            return;
        }
    for (const int fd : written)
        if (atFullDisk(fd)) {
            r.code = FailedToWrite;
            r.detail = QCoreApplication::translate("MainWindow", "the output's disk is full");
            return;
        }
}

// The room the output takes on the disk, and the size it reaches, as far
// as they can be told before the walk; 0 where they cannot (a workbook,
// whose compression is not known beforehand, or a recording that cannot
// be read: the pass reports that). For MAT and HDF5 it is the room their
// writers reserve, which keeps every write of the library from failing;
// compressed HDF5 takes no room that can be told, but the library's writes
// stay within the uncompressed size, which the file size limit must allow.
struct Room {
    qint64 disk = 0;
    qint64 size = 0;
    // A sample scaled up (CSV): a little off either way, so only an output
    // clearly past the room is refused before the walk.
    qint64 slack = 0;
};

Room roomFor(const QString &recording, const Attributes &options)
{
    Room room;
    if (options.format == OutputFormat::Xlsx)
        return room;
    const OutputEstimate e = estimateOutput(recording, options);
    if (!e.valid || e.incomplete() || e.rows <= 0)
        return room;
    if (options.format == OutputFormat::Csv) {
        room.disk = room.size = e.bytes;
        room.slack = e.bytes / 50;
        return room;
    }
    QFile file(recording);
    RecordingHeader h;
    if (!openRecording(file) || readHeader(file, h))
        return room;
    const bool minMax = options.averageSeconds > 0 && options.averageMinMax;
    const int columns = channelListOf(h.channelMask).size() * (minMax ? 3 : 1) + 1;
    const bool h5 = options.format == OutputFormat::H5;
    const qint64 chunk = h5 ? qMin<qint64>(e.rows, ColumnSink::kBlockRecords) : matChunkRows(e.rows);
    room.size = reserveFor(e.rows, columns, chunk);
    room.disk = h5 && options.compress ? 0 : room.size;
    return room;
}

// The refusal of an output that cannot fit, before the walk: past the file
// size limit, or more than the output's disk has free.
QString roomRefusal(const QString &recording, const QString &output, const Attributes &options,
                    const QLocale &locale)
{
    const Room room = roomFor(recording, options);
    const qint64 limit = fileSizeLimit();
    if (limit >= 0 && room.size - room.slack > limit)
        return tooLarge();
    struct statvfs fs;
    const QByteArray folder = encodeFileName(QFileInfo(output).absolutePath());
    if (room.disk <= 0 || ::statvfs(folder.constData(), &fs) != 0)
        return QString();
    const qint64 free = freeBytes(fs);
    if (room.disk - room.slack <= free)
        return QString();
    return QCoreApplication::translate("MainWindow", "Not enough free space for the output (needs ≈ %1, %2 free)")
        .arg(sizeText(room.disk, locale), sizeText(free, locale));
}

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
    takePass(r, p);
    if (p.ok) {
        r.roundedToZero = sink.roundedToZero();
        r.zeroText = sink.zeroText();
        commit(out, monitor, r);
    }
    explainWriteFailure(r, {out.handle()});
    return r;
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
    takePass(r, p);
    if (!p.ok) {
        explainWriteFailure(r, {out.handle(), workbook.streamHandle()});
        return r;
    }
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
        explainWriteFailure(r, {out.handle(), workbook.streamHandle()});
        return r;
    }
    commit(out, monitor, r);
    explainWriteFailure(r, {out.handle()});
    return r;
}

// The MAT and HDF5 libraries open their file by name: they write into the
// output's named temporary, which is committed once they have closed it.
ConvertResult convertColumns(const QString &recording, AtomicOutput &out, const Attributes &options,
                             ConversionMonitor *monitor)
{
    ConvertResult r;
    // Their libraries are loaded now, for the first such output of the
    // process; where they cannot be, this output is not made.
    const ColumnWriters *writers = columnWriters(r.detail);
    if (!writers) {
        r.code = CantCreateOutputFile;
        return r;
    }
    QFile in(recording);
    std::unique_ptr<RecordSink> sink = writers->makeSink(options.format, out.temporaryPath(), options, recording);
    const PassResult p = runPassAveraged(in, options, *sink, monitor, r.pass);
    sink.reset(); // a file not completed is closed here, before it is thrown away
    takePass(r, p);
    if (p.ok)
        commit(out, monitor, r);
    explainWriteFailure(r, {out.handle()});
    return r;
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
        r.detail = out.refusal();
        return r;
    }
    // After the refusals of a folder that takes no output at all.
    const QString room = roomRefusal(recording, output, options,
                                     monitor ? monitor->locale() : ConversionMonitor::fixedLocale());
    if (!room.isEmpty()) {
        ConvertResult r;
        r.code = CantCreateOutputFile;
        r.detail = room;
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
    if (r.detail.isEmpty()) // a write failure's own reason stays
        r.detail = passFailureDetail(r.code, r.pass, options);
    return r;
}

QString sheetLimitNote(const ConvertResult &result)
{
    if (!result.sheetLimitReached)
        return QString();
    // Two texts, so that English reads right for one sheet too.
    const int n = int(result.sheets);
    return (n == 1 ? QCoreApplication::translate("MainWindow", "Stopped after %n sheet at %1 s of %2 s; raise Max. sheets", nullptr, n)
                   : QCoreApplication::translate("MainWindow", "Stopped after %n sheets at %1 s of %2 s; raise Max. sheets", nullptr, n))
        .arg(QString::number(result.stoppedAt, 'g', 10), QString::number(result.rangeEnd, 'g', 10));
}

void takePass(ConvertResult &r, const PassResult &p)
{
    r.canceled = p.canceled;
    r.code = p.code;
    r.records = p.records;
    r.stampStop = p.stampStop;
    r.stopStamp = p.stopStamp;
}

QStringList conversionNotes(const ConvertResult &result, const QLocale &locale)
{
    QStringList notes;
    const QString stamp = stampStopNote(result, locale);
    if (!stamp.isEmpty())
        notes << stamp;
    if (result.pass.trailingBytes > 0)
        notes << incompleteNote(result.pass.trailingBytes);
    const QString sheets = sheetLimitNote(result);
    if (!sheets.isEmpty())
        notes << sheets;
    return notes;
}

QString passFailureDetail(ErrorCode code, const PassContext &pass, const Attributes &options)
{
    // The span was refused because the start lies past the records.
    if (code == FileMappingError && !pass.span.valid() && pass.span.startOffset >= kHeaderSize)
        return startPastEndReason(options.startSec, pass.span, pass.header);
    // The chosen channels are not in a recording whose header is sound.
    if (code == WrongNumberOfChannels && channelListOf(pass.header.channelMask).size() == pass.header.channels) {
        QString problem;
        chooseChannels(pass.header.channelMask, options, problem);
        if (!problem.isEmpty())
            return problem;
    }
    // A header refused where its code misleads: a short file, a period of 0.
    return code == NoError ? QString() : headerRefusalReason(code, pass.header, pass.fileSize);
}

QString stampStopNote(const ConvertResult &r, const QLocale &locale)
{
    if (!r.ok || r.stampStop < 0)
        return QString();
    auto seconds = [&locale](double t) { return locale.toString(t, 'g', QLocale::FloatingPointShortest); };
    return QCoreApplication::translate("MainWindow", "stopped at record %1 of %2: its time stamp (%3 s) lies past "
                                                     "the recording's duration (%4 s)")
        .arg(locale.toString(r.stampStop + 1), locale.toString(r.pass.span.recordCount), seconds(r.stopStamp),
             seconds(r.pass.duration));
}

QString roundedToZeroNote(const ConvertResult &r, const QLocale &locale, bool window)
{
    if (r.roundedToZero <= 0)
        return QString();
    const QString count = locale.toString(r.roundedToZero);
    if (!window)
        return r.roundedToZero == 1
            ? QStringLiteral("1 non-zero value was written as %1; --digits exact keeps it").arg(r.zeroText)
            : QStringLiteral("%1 non-zero values were written as %2; --digits exact keeps them").arg(count, r.zeroText);
    // The window names its own control; the command line its option.
    // Two texts, so that English reads right for one value too.
    const int pick = r.roundedToZero <= 1000000000 ? int(r.roundedToZero) : int(r.roundedToZero % 1000000) + 1000000;
    return (r.roundedToZero == 1
                ? QCoreApplication::translate("MainWindow", "%1 non-zero value was written as %2; Digits: All (exact) keeps it",
                                              nullptr, pick)
                : QCoreApplication::translate("MainWindow",
                                              "%1 non-zero values were written as %2; Digits: All (exact) keeps them",
                                              nullptr, pick))
        .arg(count, r.zeroText);
}

} // namespace vorun
