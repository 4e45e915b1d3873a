#include "export/xlsxsink.h"

#include "export/averagesink.h"
#include "export/outputfacts.h"
#include "export/xlsx/workbook.h"
#include "recording/format.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "export/timefield.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

namespace vorun {

namespace {

constexpr int kMaxTitle = 31;
// Whole seconds are kept within this, so that sums with any sheet size
// stay inside 64 bits.
constexpr qint64 kSecondBound = qint64(1) << 53;

qint64 addSeconds(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return a < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

qint64 mulSeconds(qint64 a, qint64 b)
{
    qint64 r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return r;
}

QString fromUcs4(const QVector<uint> &cps)
{
    return QString::fromUcs4(cps.constData(), cps.size());
}

} // namespace

XlsxSink::XlsxSink(SimpleXlsx::CWorkbook &workbook, const Attributes &options)
    : workbook_(workbook)
    , startSec_(options.startSec)
    , sheetSize_(options.sheetSize)
    , maxSheets_(options.maxSheets)
    , rowLimit_(workbook.rowLimit())
    , width_(timeFieldWidth(options.samplePeriod))
    , format_(options.timeFormat())
    , timeZone_(options.timeZone)
    , addCellNames_(options.addCellNames)
    , labels_(options.labels)
{
}

QString XlsxSink::sheetTitle(qint64 from, qint64 to)
{
    return QStringLiteral("%1s-%2s").arg(from).arg(to);
}

QString XlsxSink::cleanTitle(const QString &title)
{
    QVector<uint> cps = title.toUcs4();
    for (uint &c : cps) {
        switch (c) {
        case '*': case '/': case ':': case '?': case '[': case '\\': case ']':
            c = '_';
            break;
        default:
            break;
        }
    }
    if (cps.size() > kMaxTitle)
        cps.resize(kMaxTitle);
    return fromUcs4(cps);
}

QString XlsxSink::distinctTitle(const QString &clean, const QSet<QString> &used, qint64 *next)
{
    if (!used.contains(clean.toCaseFolded()))
        return clean;
    const QVector<uint> base = clean.toUcs4();
    // Numbers below *next were taken when last asked, and stay taken.
    for (qint64 k = next ? qMax<qint64>(2, *next) : 2;; ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        QVector<uint> cps = base;
        if (cps.size() + suffix.size() > kMaxTitle)
            cps.resize(qMax(0, kMaxTitle - suffix.size()));
        const QString candidate = fromUcs4(cps) + suffix;
        if (!used.contains(candidate.toCaseFolded())) {
            if (next)
                *next = k + 1;
            return candidate;
        }
    }
}

SimpleXlsx::CWorksheet *XlsxSink::addSheet(const QString &title)
{
    const QString clean = cleanTitle(title);
    const QString name = distinctTitle(clean, usedTitles_, &nextNumber_[clean.toCaseFolded()]);
    usedTitles_.insert(name.toCaseFolded());
    SimpleXlsx::CWorksheet *sheet = workbook_.CreateSheet(name.toStdWString());
    // Wide enough for yyyy-mm-dd hh:mm:ss.000; narrower, dates show as ###.
    if (format_ == TimeFormat::DateTime)
        sheet->SetColumnWidth(0, 24);
    return sheet;
}

void XlsxSink::writeNames(SimpleXlsx::CWorksheet *sheet, const QVector<int> &channelList, bool minMax,
                          TimeFormat format, const QMap<int, QString> &labels)
{
    sheet->BeginRow(0);
    const QString time = format == TimeFormat::DateTime ? QCoreApplication::translate("SwapFile", "Date and time")
                                                        : QCoreApplication::translate("SwapFile", "Time, sec");
    sheet->AddCell(time.toUtf8().constData(), 0);
    for (const int c : channelList) {
        QString caption = c == 0
            ? QCoreApplication::translate("SwapFile", "#%1, %2A").arg(0).arg(QChar(0x03BC))
            : QCoreApplication::translate("SwapFile", "#%1, V").arg(c);
        if (labels.contains(c))
            caption = withLabel(caption, c, labels.value(c));
        sheet->AddCell(caption.toUtf8().constData(), 0);
        if (minMax) {
            sheet->AddCell(minCaption(caption).toUtf8().constData(), 0);
            sheet->AddCell(maxCaption(caption).toUtf8().constData(), 0);
        }
    }
    sheet->EndRow();
}

ErrorCode XlsxSink::begin(const PassContext &ctx)
{
    values_ = ctx.channelList.size() * (ctx.minMax ? 3 : 1);
    baseNull_ = ctx.base.isNull();
    baseMs_ = ctx.baseMs;
    // Without a start time there is no date: seconds, as in relative time.
    if (format_ == TimeFormat::DateTime && baseNull_)
        format_ = TimeFormat::Relative;
    if (format_ == TimeFormat::DateTime)
        clock_ = std::make_unique<DateTimeClock>(baseMs_, timeZoneFor(timeZone_), 4);
    lastStart_ = startSec_;
    // Sheets hold at most rowLimit_ rows each and maxSheets_ of them exist.
    const double rows = qMin(double(ctx.span.recordCount) + 1, double(rowLimit_) * double(maxSheets_));
    workbook_.setExpectedCells(quint64(rows) * quint64(values_ + 1));
    sheet_ = addSheet(sheetTitle(startSec_, addSeconds(startSec_, sheetSize_)));
    // No place for the sheet's data (a folder that cannot be written): the
    // output cannot be made, whatever the rows.
    if (workbook_.streamingFailed())
        return CantCreateOutputFile;
    if (addCellNames_)
        writeNames(sheet_, ctx.channelList, ctx.minMax, format_, labels_);
    return workbook_.streamingFailed() ? FailedToWrite : NoError;
}

qint64 XlsxSink::boundary() const
{
    return addSeconds(startSec_, mulSeconds(sheetSize_, boundaryNumber_));
}

// A sheet that starts at a row of time t, titled from the whole second of
// t: to the second sheetSize after it (a sheet of the time boundaries), or
// to `until` (a continuation, which holds rows up to the time boundary of
// the sheet it continues), and at least to the second after t's.
void XlsxSink::startSheetAt(double t, const qint64 *until)
{
    qint64 second = lastStart_;
    if (!std::isnan(t))
        second = qint64(std::trunc(qBound(-double(kSecondBound), t, double(kSecondBound))));
    lastStart_ = second;
    const qint64 to = until ? qMax(addSeconds(second, 1), *until) : addSeconds(second, sheetSize_);
    sheet_ = addSheet(sheetTitle(second, to));
}

ErrorCode XlsxSink::record(const double *cells)
{
    if (sheet_->rowCount() >= rowLimit_) {
        // The sheet is full: the row starts the next one, if one may be added.
        if (qint64(workbook_.sheetCount()) >= maxSheets_) {
            stopped_ = true;
            limitReached_ = true;
            stoppedAt_ = cells[0];
            return NoError;
        }
        const qint64 until = boundary();
        startSheetAt(cells[0], &until);
    }
    SimpleXlsx::CWorksheet *s = sheet_;
    if (format_ == TimeFormat::Relative) { // the time is the first number
        s->AddRow(cells, std::uint32_t(values_) + 1);
        return workbook_.streamingFailed() ? FailedToWrite : NoError;
    }
    s->BeginRow(0);
    switch (format_) {
    case TimeFormat::Relative:
        break;
    case TimeFormat::Absolute: {
        char *end = writeTimeField(text_, cells[0], baseMs_, baseNull_, width_);
        *end = '\0';
        s->AddCell(text_, 0);
        break;
    }
    case TimeFormat::DateTime: {
        double days = 0.0;
        // A moment no date can hold is the error cell #NUM!.
        if (clock_->serial(cells[0], days))
            s->AddCell(days, SimpleXlsx::kDateTimeStyle);
        else
            s->AddCell(std::numeric_limits<double>::quiet_NaN(), SimpleXlsx::kDateTimeStyle);
        break;
    }
    }
    s->AddNumbers(cells + 1, std::uint32_t(values_));
    s->EndRow();
    return workbook_.streamingFailed() ? FailedToWrite : NoError;
}

bool XlsxSink::endsWalk(double t)
{
    if (stopped_)
        return true;
    // False for a NaN time stamp: it never starts a sheet.
    const qint64 boundary = this->boundary();
    if (t > double(boundary)) {
        if (qint64(workbook_.sheetCount()) >= maxSheets_) {
            limitReached_ = true;
            stoppedAt_ = double(boundary);
            return true;
        }
        startSheetAt(t);
        ++boundaryNumber_;
    }
    return false;
}

ErrorCode XlsxSink::finish()
{
    return workbook_.streamingFailed() ? FailedToWrite : NoError;
}

} // namespace vorun
