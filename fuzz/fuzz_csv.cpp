// Fuzz target: arbitrary bytes as a recording through the summary, the pass
// and the CSV writer, with options from the first bytes.

#include "fuzz/fuzzinput.h"

#include "export/csvsink.h"

#include <QIODevice>

namespace {

// Counts what the writer outputs instead of keeping it.
class CountingDevice : public QIODevice {
public:
    qint64 bytes = 0;
    qint64 lines = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        for (qint64 i = 0; i < len; ++i)
            lines += data[i] == '\n';
        bytes += len;
        return len;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in = fuzz::parse(data, size);
    const QString path = fuzz::writeRecording(in.recording);
    if (!fuzz::summarize(path, in.options))
        return 0;

    CountingDevice out;
    out.open(QIODevice::WriteOnly);
    vorun::CsvSink sink(out, in.options);
    QFile file(path);
    vorun::PassContext state;
    const vorun::PassResult r = vorun::runPass(file, in.options, sink, nullptr, state);
    fuzz::checkPass(r, state, in.recording.size());
    if (r.ok) {
        const qint64 expected = state.span.recordCount + (in.options.addHeader ? 1 : 0);
        if (out.lines > expected)
            fuzz::fail("more lines than records");
    }
    return 0;
}
