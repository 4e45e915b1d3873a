#pragma once
// The CSV writer: an optional header line, then one line per record, built
// in a large buffer and written to the device in whole blocks.

#include "export/datetimefield.h"
#include "recording/attributes.h"
#include "recording/pass.h"

#include <QByteArray>
#include <memory>

class QIODevice;

namespace vorun {

class CsvSink : public RecordSink {
public:
    CsvSink(QIODevice &out, const Attributes &options);

    ErrorCode begin(const PassContext &ctx) override;
    ErrorCode record(const double *cells) override;
    ErrorCode finish() override;

    // The header line's text, translated in context "SwapFile", without the
    // line feed, for the options' time format, zone and separator. With
    // minMax each channel's caption is followed by its minimum's and
    // maximum's.
    static QString headerText(const QVector<int> &channelList, const Attributes &options,
                              const QDateTime &base, bool minMax = false);

    // The separator written between fields: the option byte, where ',' (and
    // 0, its stand-in) is ';' with a decimal comma.
    static char fieldSeparator(const Attributes &options);

    static constexpr int kBlockBytes = 1 << 20;

private:
    bool flush();

    QIODevice &out_;
    QByteArray buffer_;
    char *pos_ = nullptr;
    char *limit_ = nullptr;
    char sep_[4] = {',', ' ', 0, 0};
    int sepLen_ = 2;
    int values_ = 0;
    TimeFormat format_ = TimeFormat::Relative;
    char mark_ = '.';
    Attributes options_;
    std::unique_ptr<DateTimeClock> clock_;
    bool baseNull_ = true;
    qint64 baseMs_ = 0;
    int width_ = 4;
    int fd_ = -1; // the output's descriptor when it is a file
    qint64 written_ = 0;
    qint64 writebackFrom_ = 0;
    static constexpr qint64 kWritebackBytes = 16 << 20;
};

} // namespace vorun
