/*
 * Collects the rows of an averaged pass over a recording in one flat vector of doubles. begin()
 * names the columns and sets the row width by which record() then copies, so it has to come first.
 * The sink keeps references to the table and the options, which must outlive it.
 */
#include "export/rowtable.h"

#include "export/averagesink.h"
#include "recording/attributes.h"

#include <QFile>
#include <new>

namespace vorun {

namespace {

class TableSink : public RecordSink {
public:
    TableSink(RowTable &table, const Attributes &options)
        : table_(table)
        , options_(options)
    {
    }

    ErrorCode begin(const PassContext &ctx) override
    {
        table_.columns = outputColumns(ctx.channelList, ctx.minMax);
        width_ = std::size_t(table_.columns.size());
        table_.values.clear();
        try {
            // Reserving the whole size here makes a range too big for memory fail before a row is
            // copied.
            table_.values.reserve(std::size_t(outputRows(ctx, options_)) * width_);
        } catch (const std::bad_alloc &) {
            return FailedToWrite;
        }
        return NoError;
    }

    ErrorCode record(const double *cells) override
    {
        try {
            table_.values.insert(table_.values.end(), cells, cells + width_);
        } catch (const std::bad_alloc &) {
            return FailedToWrite;
        }
        return NoError;
    }

private:
    RowTable &table_;
    const Attributes &options_;
    std::size_t width_ = 0;
};

} // namespace

ConvertResult readRows(const QString &recording, const Attributes &options, ConversionMonitor *monitor,
                       RowTable &table)
{
    ConvertResult r;
    QFile in(recording);
    TableSink sink(table, options);
    // A pass that stops midway can leave rows in the table, so check ok before using them.
    const PassResult p = runPassAveraged(in, options, sink, monitor, r.pass);
    r.ok = p.ok;
    takePass(r, p);
    r.detail = passFailureDetail(r.code, r.pass, options);
    return r;
}

} // namespace vorun
