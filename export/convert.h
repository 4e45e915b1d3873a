#pragma once
// One conversion without a window: recording in, output file out, committed
// only when the pass succeeded. Both faces run this: vorun-convert for each
// file of its run, the window through SwapFile::convert.

#include "recording/pass.h"

#include <QLocale>
#include <QString>
#include <QStringList>

struct Attributes;

namespace vorun {

struct ConvertResult {
    bool ok = false;
    bool canceled = false;
    ErrorCode code = NoError;
    PassContext pass; // what the pass read (header, channel list, span)
    qint64 records = 0; // records of the range the writer was given
    // Why it failed, where the code alone does not tell (translated in
    // context "MainWindow"); empty otherwise: passFailureDetail().
    QString detail;
    // XLSX: the sheet limit ended the conversion before the range did; the
    // workbook holds `sheets` sheets up to `stoppedAt` seconds of a range
    // that ends at `rangeEnd` seconds. A success all the same.
    bool sheetLimitReached = false;
    qint64 sheets = 0;
    double stoppedAt = 0.0;
    double rangeEnd = 0.0;
    // The stop rule ended the walk before the range's last record: record
    // `stampStop` of the range (from 0), whose time stamp `stopStamp` lies
    // past the recording's duration, began the last row. -1 otherwise. A
    // success all the same: the rows written are right.
    qint64 stampStop = -1;
    double stopStamp = 0.0;
    // CSV with fixed decimals: the non-zero values written as zero, and the
    // zero's text ("0.0000").
    qint64 roundedToZero = 0;
    QString zeroText;
};

// "stopped at record 5,001 of 100,001: its time stamp (1e+09 s) lies past
// the recording's duration (10 s)" for a result the stop rule cut, numbers
// in `locale`, translated in context "MainWindow"; empty otherwise.
QString stampStopNote(const ConvertResult &result, const QLocale &locale);

// "1,234 non-zero values were written as 0.0000; --digits exact keeps them"
// for the command line, or the window's words for the same (translated in
// context "MainWindow"). Empty when no value was.
QString roundedToZeroNote(const ConvertResult &result, const QLocale &locale, bool window);

// Writes `output` from `recording` with the options (CSV, XLSX, MAT or
// HDF5 by options.format) through the atomic output: an earlier file named `output`
// is replaced only on success (keeping its mode), a link at that name is
// replaced and never followed; on cancel or failure the earlier file stays
// as it was and no partial file remains.
// Codes: those of the pass, CantCreateOutputFile when the output cannot be
// created (no folder, a folder not writable, a file there the user may not
// write, a name too long for the file system, another user's file in a
// sticky folder, or the recording itself), CantSaveFile when it cannot be
// saved, FailedToWrite on a write error. Known before the walk, with the
// reason in detail: an output the disk has no room for, or one past the
// process's file size limit ("File too large"), for every format whose size
// can be told beforehand. A write that meets the file size limit during the
// walk gives FailedToWrite with "File too large".
// A cancel (the monitor's canceled()) is honoured during the walk, during a
// workbook's save and up to the commit: then canceled is set and the earlier
// file stays. Once the commit has begun the run ends as it goes: ok, or a
// failure with the earlier file intact. ok and canceled are never both set.
// The monitor's savingProgress() follows a workbook's save.
ConvertResult convertRecording(const QString &recording, const QString &output,
                               const Attributes &options, ConversionMonitor *monitor);

// A workbook the sheet limit ended: "Stopped after 4 sheets at 399.99 s of
// 600 s; raise Max. sheets" (translated in context "MainWindow"); "" when the
// limit was not reached.
QString sheetLimitNote(const ConvertResult &result);

// What the pass tells of the walk goes into the result: cancel, code,
// records, and where the stop rule cut.
void takePass(ConvertResult &r, const PassResult &p);

// What a user should know of a written conversion, one note each: a walk
// the stop rule cut (stampStopNote), a recording that ends with bytes that
// are not a whole record, a workbook the sheet limit ended. Numbers in
// `locale`, translated in context "MainWindow"; empty for none.
QStringList conversionNotes(const ConvertResult &result, const QLocale &locale);

// Why a pass failed where its code alone does not tell: a start past the
// records (FileMappingError) gives startPastEndReason(), a refused header
// headerRefusalReason(); empty otherwise.
QString passFailureDetail(ErrorCode code, const PassContext &pass, const Attributes &options);

} // namespace vorun
