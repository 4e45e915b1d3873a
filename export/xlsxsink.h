#pragma once
// The XLSX writer: one row per record on the current sheet, a new sheet
// every sheetSize seconds of time stamps (and before a sheet would exceed
// the format's row limit), the walk ending once maxSheets sheets exist.

#include "export/datetimefield.h"
#include "recording/attributes.h"
#include "recording/pass.h"

#include <QHash>
#include <QSet>
#include <memory>
#include <QString>
#include <QVector>

namespace SimpleXlsx {
class CWorkbook;
class CWorksheet;
}

namespace vorun {

class XlsxSink : public RecordSink {
public:
    XlsxSink(SimpleXlsx::CWorkbook &workbook, const Attributes &options);

    ErrorCode begin(const PassContext &ctx) override;
    ErrorCode record(const double *cells) override;
    bool endsWalk(double t) override;
    ErrorCode finish() override;

    // The sheet limit ended the walk, at stoppedAt() seconds: the records
    // after it are not in the workbook. refusedRow(): the limit refused a
    // row that was due (a full last sheet), not only the records after.
    bool sheetLimitReached() const { return limitReached_; }
    bool refusedRow() const { return stopped_; }
    double stoppedAt() const { return stoppedAt_; }

    // The names row: "Time, sec" ("Date and time" for date and time cells)
    // and one caption per channel, with minMax followed by the channel's
    // minimum's and maximum's; a channel with a label has it in place of
    // its number.
    static void writeNames(SimpleXlsx::CWorksheet *sheet, const QVector<int> &channelList,
                           bool minMax = false, TimeFormat format = TimeFormat::Relative,
                           const QMap<int, QString> &labels = {});
    // "%1s-%2s".
    static QString sheetTitle(qint64 from, qint64 to);
    // Each of * / : ? [ \ ] becomes '_', and the title is cut to 31 code
    // points.
    static QString cleanTitle(const QString &title);
    // title, or title with " (2)", " (3)", ... (cut to stay within 31 code
    // points) when a title equal to it without regard to case is in used.
    // `next`, when given, is where the search for this title's number
    // starts (2 at first) and is left past the number taken: with one per
    // title, n sheets of one title take linear time, not quadratic.
    static QString distinctTitle(const QString &clean, const QSet<QString> &used, qint64 *next = nullptr);

private:
    SimpleXlsx::CWorksheet *addSheet(const QString &title);
    // The time boundary that ends the rows of the current sheet.
    qint64 boundary() const;
    void startSheetAt(double t, const qint64 *until = nullptr);

    SimpleXlsx::CWorkbook &workbook_;
    SimpleXlsx::CWorksheet *sheet_ = nullptr;
    QSet<QString> usedTitles_; // case-folded
    QHash<QString, qint64> nextNumber_; // case-folded clean title -> first number not yet tried
    qint64 startSec_;
    qint64 sheetSize_;
    qint64 maxSheets_;
    qint64 boundaryNumber_ = 1; // sheets started by time boundaries, the first included
    qint64 lastStart_ = 0;      // start second of the newest sheet
    quint32 rowLimit_;
    int values_ = 0;
    int width_ = 4;
    qint64 baseMs_ = 0;
    bool baseNull_ = true;
    TimeFormat format_ = TimeFormat::Relative;
    std::unique_ptr<DateTimeClock> clock_;
    QString timeZone_;
    bool addCellNames_ = false;
    QMap<int, QString> labels_;
    bool stopped_ = false;
    bool limitReached_ = false;
    double stoppedAt_ = 0.0;
    char text_[512];
};

} // namespace vorun
