// preview_bench RECORDING [RUNS=5] [pass]
// The preview's costs on one recording: the overview pass (against reading
// the file once, measured by the caller), the envelope of 1920 columns at
// zooms from the whole recording down to a few hundred records, and the
// whole redraw of the plot at 1920 px width, offscreen. Prints medians.

#include "app/previewwindow.h"
#include "recording/overview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <qwt_plot.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

long peakRssKiB()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    }
    std::fclose(f);
    return kib;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: preview_bench RECORDING [RUNS=5]\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const bool passOnly = argc > 3 && std::strcmp(argv[3], "pass") == 0;

    std::vector<double> passMs;
    vorun::Overview o;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const vorun::PassResult res = o.build(path, nullptr);
        passMs.push_back(t.nsecsElapsed() / 1e6);
        if (!res.ok) {
            std::fprintf(stderr, "preview_bench: cannot read %s (code %d)\n", argv[1], res.code);
            return 1;
        }
    }
    const long rssAfterPass = peakRssKiB();
    std::printf("overview pass: %.1f ms (median of %d), %lld records, blocks of %lld records\n",
                median(passMs), runs, (long long)o.recordCount(), (long long)o.blockRecords());
    std::printf("peak RSS after the pass: %ld KiB\n", rssAfterPass);
    if (passOnly)
        return 0;

    const int columns = 1920;
    const double end = o.recordCount() * o.periodSeconds();
    std::vector<qint64> bounds(columns + 1);
    std::vector<vorun::MinMax> env(size_t(columns) * size_t(std::max(1, o.channelCount())));
    double worstEnvelope = 0.0;
    for (double span = end; span * 1e4 / o.header().samplePeriod > 100; span /= 10) {
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            // A window in the middle, a little off any block boundary.
            const double t0 = (end - span) / 2 + 0.0123;
            QElapsedTimer t;
            t.start();
            o.columnBounds(t0, t0 + span, columns, bounds.data());
            o.envelope(bounds.data(), columns, env.data());
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        worstEnvelope = std::max(worstEnvelope, median(ms));
        std::printf("envelope of %d columns over %12.4f s: %7.3f ms\n", columns, span, median(ms));
    }
    std::printf("worst envelope: %.3f ms\n", worstEnvelope);

    // The whole redraw: envelope, curves and the plot painted, 1920 px of
    // canvas, into an image as the screen would get it.
    PreviewWindow w(path);
    if (!w.load(nullptr).ok)
        return 1;
    w.show();
    QApplication::processEvents();
    w.resize(1920 + (w.width() - w.plot()->canvas()->width()), 1080);
    QApplication::processEvents();
    std::printf("canvas: %d px wide\n", w.plot()->canvas()->width());
    QImage image(w.plot()->size(), QImage::Format_RGB32);
    double worstRedraw = 0.0;
    for (double span = w.viewEnd(); span > o.periodSeconds() * 8; span /= 10) {
        std::vector<double> ms;
        for (int r = 0; r < runs; ++r) {
            const double t0 = (w.viewEnd() - span) / 2 + 0.0123 * r;
            QElapsedTimer t;
            t.start();
            w.setView(t0, t0 + span); // recomputes the curves and replots
            w.plot()->render(&image);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        worstRedraw = std::max(worstRedraw, median(ms));
        std::printf("redraw at %d px over %12.4f s: %7.3f ms\n", w.plot()->canvas()->width(), span, median(ms));
        if (std::getenv("PREVIEW_SHOTS"))
            image.save(QStringLiteral("%1/redraw-%2.png").arg(QString::fromLocal8Bit(std::getenv("PREVIEW_SHOTS"))).arg(span));
    }
    w.showAll();
    std::printf("worst redraw: %.3f ms\n", worstRedraw);
    std::printf("peak RSS: %ld KiB\n", peakRssKiB());
    return 0;
}
