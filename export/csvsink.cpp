#include "export/csvsink.h"

#include "export/averagesink.h"
#include "export/fixedformat.h"
#include "recording/format.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "export/timefield.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QIODevice>
#include <cstring>
#include <fcntl.h>

namespace vorun {

namespace {

// A translated caption starts with ", "; the option's separator takes the
// place of its comma.
QString withSeparator(QString caption, char separator)
{
    if (caption.startsWith(QLatin1String(", ")))
        caption.replace(0, 1, QChar(uchar(separator)));
    return caption;
}

bool fitsLatin1(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

} // namespace

CsvSink::CsvSink(QIODevice &out, const Attributes &options)
    : out_(out)
    , format_(options.timeFormat())
    , mark_(options.decimalComma ? ',' : '.')
    , options_(options)
{
    width_ = timeFieldWidth(options.samplePeriod);
}

char CsvSink::fieldSeparator(const Attributes &options)
{
    const char c = options.separator ? options.separator : ',';
    return c == ',' && options.decimalComma ? ';' : c;
}

QString CsvSink::headerText(const QVector<int> &channelList, const Attributes &options,
                            const QDateTime &base, bool minMax)
{
    const char separator = fieldSeparator(options);
    QString line;
    switch (options.timeFormat()) {
    case TimeFormat::Relative:
        line = QCoreApplication::translate("SwapFile", "Time:sec");
        break;
    case TimeFormat::Absolute:
        line = QCoreApplication::translate("SwapFile", "Start time ") + base.time().toString(Qt::ISODate);
        break;
    case TimeFormat::DateTime:
        line = QCoreApplication::translate("SwapFile", "Date and time (%1)").arg(timeZoneCaption(options.timeZone));
        break;
    }
    for (const int c : channelList) {
        const QString caption = c == 0
            ? QCoreApplication::translate("SwapFile", ", #%1:%2A").arg(0).arg(QChar(0x00B5))
            : QCoreApplication::translate("SwapFile", ", #%1:V").arg(c);
        line += withSeparator(caption, separator);
        if (minMax) {
            line += withSeparator(minCaption(caption), separator);
            line += withSeparator(maxCaption(caption), separator);
        }
    }
    return line;
}

ErrorCode CsvSink::begin(const PassContext &ctx)
{
    values_ = ctx.channelList.size() * (ctx.minMax ? 3 : 1);
    // Room past the block's end for one more line of the longest fields.
    buffer_.resize(kBlockBytes + (values_ + 1) * (kMaxFixed4Chars + 4) + qMax(kMaxTimeFieldChars, kMaxDateTimeChars));
    pos_ = buffer_.data();
    limit_ = pos_ + kBlockBytes;
    baseNull_ = ctx.base.isNull();
    baseMs_ = ctx.baseMs;
    if (auto *file = qobject_cast<QFileDevice *>(&out_))
        fd_ = file->handle();
    // Without a start time (a recording before version 2 in a batch) there
    // is no date: the stamps are written in seconds, as in relative time.
    if (format_ == TimeFormat::DateTime && baseNull_) {
        format_ = TimeFormat::Relative;
        options_.setTimeFormat(format_);
    }
    if (format_ == TimeFormat::DateTime)
        clock_ = std::make_unique<DateTimeClock>(baseMs_, timeZoneFor(options_.timeZone),
                                                 dateTimeDecimals(options_.samplePeriod), mark_);

    const QChar sepChar = QChar(uchar(fieldSeparator(options_)));
    bool utf8 = false;
    QByteArray header;
    if (options_.addHeader) {
        const QString text = headerText(ctx.channelList, options_, ctx.base, ctx.minMax) + QLatin1Char('\n');
        // Latin-1 as long as it can hold every letter; otherwise the whole
        // file is UTF-8 with a mark, so that spreadsheets read the captions.
        utf8 = !fitsLatin1(text);
        header = utf8 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : text.toLatin1();
    }
    const QByteArray sep = (utf8 ? QString(sepChar).toUtf8() : QString(sepChar).toLatin1()) + ' ';
    sepLen_ = sep.size();
    std::memcpy(sep_, sep.constData(), size_t(sepLen_));

    std::memcpy(pos_, header.constData(), size_t(header.size()));
    pos_ += header.size(); // the header is far shorter than a block
    return NoError;
}

ErrorCode CsvSink::record(const double *cells)
{
    char *p = pos_;
    switch (format_) {
    case TimeFormat::Relative:
        p = formatFixed4(cells[0], p, mark_);
        break;
    case TimeFormat::Absolute:
        p = writeTimeField(p, cells[0], baseMs_, baseNull_, width_);
        break;
    case TimeFormat::DateTime:
        p = clock_->writeText(p, cells[0]);
        break;
    }
    for (int k = 1; k <= values_; ++k) {
        std::memcpy(p, sep_, 4);
        p += sepLen_;
        p = formatFixed4(cells[k], p, mark_);
    }
    *p++ = '\n';
    pos_ = p;
    if (p >= limit_ && !flush())
        return FailedToWrite;
    return NoError;
}

ErrorCode CsvSink::finish()
{
    return flush() ? NoError : FailedToWrite;
}

bool CsvSink::flush()
{
    const char *start = buffer_.constData();
    const qint64 n = pos_ - start;
    pos_ = buffer_.data();
    if (n == 0)
        return true;
    if (out_.write(start, n) != n)
        return false;
    // The output is synced to disk before it replaces the target. Starting
    // the writeback of each finished stretch now lets the disk work while
    // the walk formats the next one, so that the final sync waits for little.
    written_ += n;
    if (fd_ >= 0 && written_ - writebackFrom_ >= kWritebackBytes) {
        ::sync_file_range(fd_, writebackFrom_, written_ - writebackFrom_, SYNC_FILE_RANGE_WRITE);
        writebackFrom_ = written_;
    }
    return true;
}

} // namespace vorun
