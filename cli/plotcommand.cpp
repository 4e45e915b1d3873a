#include "cli/plotcommand.h"

#include "plot/recordingplot.h"
#include "recording/overview.h"
#include "recording/summary.h"

#include <QApplication>

#include <cstdio>

namespace {

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    // The image is drawn off screen whether or not a display is there. The
    // platform's complaint about a missing runtime folder (a login without
    // a session) concerns windows this run never opens.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) {
            if (!message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
                std::fprintf(stderr, "%s\n", qPrintable(message));
        });
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    return app;
}

int plotRecording(const QString &recording, const Attributes &options, const QString &image, const QSize &size,
                  vorun::ConversionMonitor *monitor, QString &detail)
{
    vorun::Overview overview;
    const vorun::PassResult built = overview.build(recording, monitor);
    if (!built.ok)
        return built.canceled ? vorun::NoError : built.code;
    // The records a conversion of the range takes, by the span's rule.
    const vorun::Span span = overview.span(options.startSec, options.convertLength);
    if (!span.valid()) {
        detail = vorun::startPastEndReason(options.startSec, span, overview.header());
        return vorun::FileMappingError;
    }
    if (span.recordCount == 0)
        return vorun::EmptyRange;
    const double period = overview.periodSeconds();
    const qint64 first = overview.firstRecordOf(span);
    const double t0 = double(first) * period;
    const double t1 = double(first + span.recordCount) * period;

    RecordingPlot plot;
    plot.setOverview(&overview);
    plot.setTitle(RecordingPlot::imageTitle(recording, overview.header()));
    plot.resize(size);
    plot.updateLayout();
    if (!plot.showSpan(t0, t1))
        return vorun::FailedToRead;
    return plot.saveImage(image, size);
}

} // namespace

extern "C" __attribute__((visibility("default"))) const PlotModule *vorunPlotModule()
{
    static const PlotModule module{makeApplication, plotRecording};
    return &module;
}
