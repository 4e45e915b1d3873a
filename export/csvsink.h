#pragma once
// The CSV writer: an optional header line, then one line per record, built
// in a large buffer and written to the device in whole blocks.

#include "export/datetimefield.h"
#include "export/fixedformat.h"
#include "export/timefield.h"
#include "recording/attributes.h"
#include "recording/pass.h"
#include "system/writeback.h"

#include <QByteArray>
#include <memory>
#include <optional>

class QIODevice;

namespace vorun {

// The text of one record's line, with everything it depends on; a copy
// formats on its own (each worker of a walk in blocks has one).
struct CsvLine {
    char sep[4] = {',', ' ', 0, 0};
    int sepLen = 2;
    int values = 0;
    TimeFormat format = TimeFormat::Relative;
    char mark = '.';
    std::optional<DateTimeClock> clock; // for date and time stamps
    bool baseNull = true;
    qint64 baseMs = 0;
    int width = 4;
    // Decimals of the values (kExactDigits: every digit) and of relative
    // time stamps, which keep at least four so that rows stay distinct.
    int digits = 4;
    int timeDigits = 4;
    // Non-zero values below this magnitude are written as zero; counted.
    double shownFrom = 0.5e-4;
    qint64 roundedToZero = 0;

    // Most one line of `values` values can take.
    static int maxBytes(int values)
    {
        return (values + 1) * (kMaxNumberChars + 4) + qMax(kMaxTimeFieldChars, kMaxDateTimeChars) + 1;
    }
    void setDigits(int valueDigits);
    // Whether lines of these options are cells of a table of doubles laid
    // end to end, formatted many at a time (writeFixed4Cells).
    static bool cellsAtOnce(const CsvLine &line)
    {
        return line.format == TimeFormat::Relative && line.timeDigits == 4 && line.digits == 4 && line.sepLen <= 2;
    }
    // Writes the line of cells (time stamp, then the values) at p, which
    // has room for maxBytes(values), and returns its end.
    char *write(const double *cells, char *p);
};

class CsvSink : public RecordSink {
public:
    CsvSink(QIODevice &out, const Attributes &options);

    ErrorCode begin(const PassContext &ctx) override;
    ErrorCode record(const double *cells) override;
    ErrorCode finish() override;
    std::unique_ptr<BlockFormatter> blockFormatter() override;
    // Every digit takes some ten times the time of four decimals a value:
    // more workers keep up with the writing.
    unsigned maxBlockWorkers() const override { return line_.digits == kExactDigits ? 8 : 4; }
    // The usual lines (time in seconds, four decimals, a short separator),
    // formatted many cells at a time.
    bool quickBlocks() const override { return CsvLine::cellsAtOnce(line_); }
    ErrorCode writeText(const char *data, std::size_t n, qint64 roundedToZero) override;
    ErrorCode endText() override;

    // The non-zero values written as zero so far (fixed decimals too few
    // for them), and the zero's text ("0.0000").
    qint64 roundedToZero() const { return line_.roundedToZero; }
    QString zeroText() const;

    // The header line's text, translated in context "SwapFile", without the
    // line feed, for the options' time format, zone, separator and channel
    // labels. With minMax each channel's caption is followed by its
    // minimum's and maximum's.
    static QString headerText(const QVector<int> &channelList, const Attributes &options,
                              const QDateTime &base, bool minMax = false);

    // The separator written between fields: the option byte, where ',' (and
    // 0, its stand-in) is ';' with a decimal comma.
    static char fieldSeparator(const Attributes &options);

    // The separator a user typed, one character (or the two characters \t
    // for a tab), as the option byte. False, with `problem` saying why, for
    // one that makes the output unreadable: an ASCII letter or digit, one
    // of . + - " : (parts of numbers, quotes and times), a control character
    // other than the tab, or one that a CSV file's encoding cannot hold.
    // A tab or a space stands alone between fields; any other is followed
    // by one space.
    static bool parseSeparator(const QString &text, char &separator, QString &problem);
    // True when the separator is written without a space after it.
    static bool separatorStandsAlone(char separator) { return separator == '\t' || separator == ' '; }

    static constexpr int kBlockBytes = 1 << 20;

private:
    bool flush();
    bool writeOut(const char *data, qint64 n);
    // a then b, in one system call where the output is a file.
    bool writeOut(const char *a, qint64 na, const char *b, qint64 nb);
    bool noteWritten(qint64 n);

    QIODevice &out_;
    QByteArray buffer_;
    char *pos_ = nullptr;
    char *limit_ = nullptr;
    CsvLine line_;
    Attributes options_;
    int fd_ = -1; // the output's descriptor when it is a file
    qint64 written_ = 0;
    qint64 writebackFrom_ = 0;
    // The end of the last block's text, held back until the next block
    // takes the write up to a whole 512 KiB of the file.
    const char *held_ = nullptr;
    qint64 heldBytes_ = 0;
    static constexpr qint64 kWriteAlign = 512 << 10;
    Writeback writeback_;
    // The writeback is asked for every 4 MiB: the final sync then waits for
    // the last few MiB alone (every 16 MiB it took a millisecond or two more).
    static constexpr qint64 kWritebackBytes = 4 << 20;
};

} // namespace vorun
