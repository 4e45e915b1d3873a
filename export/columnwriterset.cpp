/*
 * Makes the MAT or HDF5 sink of one conversion, reached through a one-entry function table.
 */
#include "export/columnwriters.h"

#include "export/h5sink.h"
#include "export/matsink.h"

namespace vorun {

namespace {

std::unique_ptr<RecordSink> makeSink(OutputFormat format, const QByteArray &fileName, const Attributes &options,
                                     const QString &recording)
{
    if (format == OutputFormat::Mat)
        return std::make_unique<MatSink>(fileName, options, recording);
    // Every format but Mat ends here, Csv and Xlsx too: callers pass only Mat or H5.
    return std::make_unique<H5Sink>(fileName, options, recording);
}

} // namespace

const ColumnWriters *linkedColumnWriters()
{
    // Static, because columnWriters() keeps the pointer for later calls.
    static const ColumnWriters writers{makeSink};
    return &writers;
}

} // namespace vorun
