#include "export/csvsink.h"

#include "export/averagesink.h"
#include "export/fixedformat.h"
#include "export/fixedlines.h"
#include "export/outputfacts.h"
#include "recording/format.h"
#include "recording/attributes.h"
#include "recording/swapfileinfo.h"
#include "export/timefield.h"
#include "system/workerpool.h"

#include <QCoreApplication>
#include <QFileDevice>
#include <QIODevice>
#include <cmath>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/uio.h>

namespace vorun {

namespace {

// A translated caption starts with ", "; the option's separator takes the
// place of its comma (and of the space too, for a tab or a space).
QString withSeparator(QString caption, char separator)
{
    if (caption.startsWith(QLatin1String(", ")))
        caption.replace(0, CsvSink::separatorStandsAlone(separator) ? 2 : 1, QChar(uchar(separator)));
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

// Lines of blocks of records, formatted on a worker.
class CsvBlockFormatter : public BlockFormatter {
public:
    explicit CsvBlockFormatter(const CsvLine &line) : line_(line)
    {
        // The usual lines (time stamps in seconds, four decimals, a
        // separator of one or two bytes) are the cells of a table of
        // doubles laid end to end, formatted many at a time.
        cells_ = CsvLine::cellsAtOnce(line);
        table_.perLine = 1 + line.values;
        table_.mark = line.mark;
        std::memcpy(table_.sep, line.sep, 2);
        table_.sepLen = line.sepLen;
        table_.shownFrom = line.shownFrom;
    }

    qint64 roundedToZero() const override { return line_.roundedToZero; }

    bool format(const unsigned char *records, qint64 count, std::size_t recordBytes,
                BlockText &out) override
    {
        if (cells_ && recordBytes == std::size_t(table_.perLine) * sizeof(double))
            return formatCells(records, std::size_t(count) * std::size_t(table_.perLine), out);
        const std::size_t longest = std::size_t(CsvLine::maxBytes(line_.values));
        // Room for lines of a usual length; more when lines are long.
        if (out.size() < std::size_t(count) * 48 + longest)
            out.resize(std::size_t(count) * 48 + longest);
        char *p = out.data();
        char *limit = out.data() + out.size() - longest;
        line_.roundedToZero = 0;
        // Records, or rows of means with their extremes.
        double cells[1 + 3 * kMaxChannels] = {};
        for (qint64 i = 0; i < count; ++i, records += recordBytes) {
            if (p > limit) {
                const std::size_t used = std::size_t(p - out.data());
                out.resize(out.size() * 2);
                p = out.data() + used;
                limit = out.data() + out.size() - longest;
            }
            std::memcpy(cells, records, recordBytes);
            p = line_.write(cells, p);
        }
        out.resize(std::size_t(p - out.data()));
        return true;
    }

private:
    bool formatCells(const unsigned char *records, std::size_t cells, BlockText &out)
    {
        // Room for cells of up to 16 bytes; more when they are longer.
        if (out.size() < cells * 16 + kFixed4CellsSlack)
            out.resize(cells * 16 + kFixed4CellsSlack);
        char *p = out.data();
        std::int64_t zeros = 0;
        for (std::size_t done = 0; done < cells;) {
            p = writeFixed4Cells(table_, records, done, cells, p, out.data() + out.size() - kFixed4CellsSlack, done,
                                 zeros);
            if (done < cells) {
                const std::size_t used = std::size_t(p - out.data());
                out.resize(out.size() * 2);
                p = out.data() + used;
            }
        }
        out.resize(std::size_t(p - out.data()));
        line_.roundedToZero = zeros;
        return true;
    }

    CsvLine line_;
    bool cells_ = false;
    Fixed4Lines table_;
};

CsvSink::CsvSink(QIODevice &out, const Attributes &options)
    : out_(out)
    , options_(options)
{
    line_.format = options.timeFormat();
    line_.mark = options.decimalComma ? ',' : '.';
    line_.width = timeFieldWidth(options.samplePeriod);
    line_.setDigits(options.digits);
}

void CsvLine::setDigits(int valueDigits)
{
    digits = valueDigits == kExactDigits ? kExactDigits : qBound(0, valueDigits, kMaxDecimals);
    timeDigits = digits == kExactDigits ? kExactDigits : qMax(4, digits);
    shownFrom = digits == kExactDigits ? 0.0 : smallestShown(digits);
}

QString CsvSink::zeroText() const
{
    char text[kMaxNumberChars];
    return QString::fromLatin1(text, int(formatFixed(0.0, line_.digits == kExactDigits ? 4 : line_.digits, text, line_.mark) - text));
}

char CsvSink::fieldSeparator(const Attributes &options)
{
    const char c = options.separator ? options.separator : ',';
    return c == ',' && options.decimalComma ? ';' : c;
}

bool CsvSink::parseSeparator(const QString &text, char &separator, QString &problem)
{
    const QString t = text == QLatin1String("\\t") ? QStringLiteral("\t") : text;
    if (t.size() != 1) {
        problem = QStringLiteral("takes one character (\\t for a tab)");
        return false;
    }
    const QChar c = t.at(0);
    const ushort u = c.unicode();
    if (u > 0xFF) {
        problem = QStringLiteral("takes a character that a CSV file's encoding can hold (Latin-1)");
        return false;
    }
    if ((u < 0x20 && u != '\t') || (u >= 0x7F && u < 0xA0)) {
        problem = QStringLiteral("takes no control character other than the tab");
        return false;
    }
    if (u < 0x80 && (c.isLetterOrNumber() || QByteArrayLiteral(".+-\":").contains(char(u)))) {
        problem = QStringLiteral("cannot be a letter, a digit or one of . + - \" : (they are parts of the fields)");
        return false;
    }
    separator = char(u);
    return true;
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
        QString caption = c == 0
            ? QCoreApplication::translate("SwapFile", ", #%1:%2A").arg(0).arg(QChar(0x00B5))
            : QCoreApplication::translate("SwapFile", ", #%1:V").arg(c);
        if (options.labels.contains(c))
            caption = withLabel(caption, c, options.labels.value(c));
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
    line_.values = ctx.channelList.size() * (ctx.minMax ? 3 : 1);
    // Room past the block's end for one more line of the longest fields.
    buffer_.resize(kBlockBytes + CsvLine::maxBytes(line_.values));
    pos_ = buffer_.data();
    limit_ = pos_ + kBlockBytes;
    line_.baseNull = ctx.base.isNull();
    line_.baseMs = ctx.baseMs;
    if (auto *file = qobject_cast<QFileDevice *>(&out_))
        fd_ = file->handle();
    // The writeback on a thread of its own where a CPU is left beside the
    // block workers; otherwise it would only take theirs.
    writeback_.attach(fd_, workersPerConversion() > maxBlockWorkers());
    // Without a start time (a recording before version 2 in a batch) there
    // is no date: the stamps are written in seconds, as in relative time.
    if (line_.format == TimeFormat::DateTime && line_.baseNull) {
        line_.format = TimeFormat::Relative;
        options_.setTimeFormat(line_.format);
    }
    if (line_.format == TimeFormat::DateTime)
        line_.clock.emplace(line_.baseMs, timeZoneFor(options_.timeZone),
                            dateTimeDecimals(options_.samplePeriod), line_.mark);

    const QChar sepChar = QChar(uchar(fieldSeparator(options_)));
    bool utf8 = false;
    QByteArray header;
    if (options_.addHeader) {
        const QString text = headerText(ctx.channelList, options_, ctx.base, ctx.minMax) + QLatin1Char('\n');
        // Latin-1 as long as it can hold every letter and UTF-8 is not
        // asked for; otherwise the whole file is UTF-8 with a mark, so that
        // spreadsheets and readers of text read the captions.
        utf8 = options_.utf8 || !fitsLatin1(text);
        header = utf8 ? QByteArray("\xEF\xBB\xBF") + text.toUtf8() : text.toLatin1();
    }
    utf8 = utf8 || options_.utf8;
    QByteArray sep = utf8 ? QString(sepChar).toUtf8() : QString(sepChar).toLatin1();
    if (!separatorStandsAlone(fieldSeparator(options_)))
        sep += ' ';
    line_.sepLen = sep.size();
    std::memcpy(line_.sep, sep.constData(), size_t(line_.sepLen));

    std::memcpy(pos_, header.constData(), size_t(header.size()));
    pos_ += header.size(); // the header is far shorter than a block
    return NoError;
}

char *CsvLine::write(const double *cells, char *p)
{
    switch (format) {
    case TimeFormat::Relative:
        if (timeDigits == 4)
            p = formatFixed4(cells[0], p, mark);
        else if (timeDigits == kExactDigits)
            p = formatExact(cells[0], p, mark, 4);
        else
            p = formatFixed(cells[0], timeDigits, p, mark);
        break;
    case TimeFormat::Absolute:
        p = writeTimeField(p, cells[0], baseMs, baseNull, width);
        break;
    case TimeFormat::DateTime:
        p = clock->writeText(p, cells[0]);
        break;
    }
    for (int k = 1; k <= values; ++k) {
        std::memcpy(p, sep, 4);
        p += sepLen;
        const double v = cells[k];
        if (digits == 4)
            p = formatFixed4(v, p, mark);
        else if (digits == kExactDigits)
            p = formatExact(v, p, mark);
        else
            p = formatFixed(v, digits, p, mark);
        roundedToZero += (v != 0.0) & (std::fabs(v) < shownFrom);
    }
    *p++ = '\n';
    return p;
}

ErrorCode CsvSink::record(const double *cells)
{
    pos_ = line_.write(cells, pos_);
    if (pos_ >= limit_ && !flush())
        return FailedToWrite;
    return NoError;
}

// Records straight from the recording only: rows of means and extremes
// come from the averaging stage one at a time.
std::unique_ptr<BlockFormatter> CsvSink::blockFormatter()
{
    return std::unique_ptr<BlockFormatter>(new CsvBlockFormatter(line_));
}

// A block's text goes out after what the buffer holds (the header line).
// Into a file, the writes end on whole 512 KiB of it where a block reaches
// one: the page cache takes such writes in large pieces, some 15% less of
// the system's time than writes of any length. The bytes past the last
// such end wait, in the block's own text, for the next block.
ErrorCode CsvSink::writeText(const char *data, std::size_t n, qint64 roundedToZero)
{
    line_.roundedToZero += roundedToZero;
    if (!flush())
        return FailedToWrite;
    const qint64 from = written_ + heldBytes_;
    const qint64 boundary = (from + qint64(n)) & ~(kWriteAlign - 1);
    const qint64 head = fd_ >= 0 && boundary > from ? boundary - from : qint64(n);
    if (!writeOut(held_, heldBytes_, data, head))
        return FailedToWrite;
    held_ = data + head;
    heldBytes_ = qint64(n) - head;
    return NoError;
}

ErrorCode CsvSink::endText()
{
    const bool ok = writeOut(held_, heldBytes_, nullptr, 0);
    held_ = nullptr;
    heldBytes_ = 0;
    return ok ? NoError : FailedToWrite;
}

ErrorCode CsvSink::finish()
{
    const bool ok = endText() == NoError && flush();
    writeback_.stop();
    return ok ? NoError : FailedToWrite;
}

bool CsvSink::flush()
{
    const char *start = buffer_.constData();
    const qint64 n = pos_ - start;
    pos_ = buffer_.data();
    return writeOut(start, n);
}

bool CsvSink::writeOut(const char *a, qint64 na, const char *b, qint64 nb)
{
    if (fd_ < 0 || na == 0 || nb == 0)
        return writeOut(a, na) && writeOut(b, nb);
    // The device is unbuffered: its descriptor takes the two pieces at once.
    iovec pieces[2] = {{const_cast<char *>(a), std::size_t(na)}, {const_cast<char *>(b), std::size_t(nb)}};
    iovec *next = pieces;
    int count = 2;
    qint64 left = na + nb;
    while (left > 0) {
        const ssize_t done = ::writev(fd_, next, count);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        left -= done;
        for (std::size_t d = std::size_t(done); d > 0 && count > 0;) {
            const std::size_t take = std::min(d, next->iov_len);
            next->iov_base = static_cast<char *>(next->iov_base) + take;
            next->iov_len -= take;
            d -= take;
            if (next->iov_len == 0) {
                ++next;
                --count;
            }
        }
    }
    return noteWritten(na + nb);
}

bool CsvSink::writeOut(const char *start, qint64 n)
{
    if (n == 0)
        return true;
    if (out_.write(start, n) != n)
        return false;
    return noteWritten(n);
}

bool CsvSink::noteWritten(qint64 n)
{
    // The output is synced to disk before it replaces the target. Starting
    // the writeback of each finished stretch now lets the disk work while
    // the walk formats the next one, so that the final sync waits for little.
    written_ += n;
    if (written_ - writebackFrom_ >= kWritebackBytes) {
        writeback_.written(written_);
        writebackFrom_ = written_;
    }
    return true;
}

} // namespace vorun
