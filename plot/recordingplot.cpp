#include "plot/recordingplot.h"

#include "export/atomicoutput.h"
#include "export/outputname.h"
#include "recording/header.h"
#include "system/filename.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QPainter>

#include <qwt_legend.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_renderer.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>

// Time labels with as many decimals as the zoom needs: the default labels
// have six significant digits, which at 3000 s leaves none for milliseconds.
class TimeScaleDraw : public QwtScaleDraw
{
public:
    void setDecimals(int d)
    {
        if (d != decimals_) {
            decimals_ = d;
            invalidateCache();
        }
    }
    QwtText label(double v) const override { return QwtText(QString::number(v, 'f', decimals_)); }

private:
    int decimals_ = 0;
};

// A curve drawn in runs: a NaN, an empty column or the end of the data
// breaks the line instead of bridging the gap. A run of one point is a dot.
class EnvelopeCurve : public QwtPlotCurve
{
public:
    using QwtPlotCurve::QwtPlotCurve;

    void setRuns(const QVector<QPointF> &points, const QVector<int> &runEnds)
    {
        runEnds_ = runEnds;
        setSamples(points);
    }

    void drawSeries(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                    const QRectF &canvasRect, int from, int to) const override
    {
        if (to < 0)
            to = int(dataSize()) - 1;
        int start = 0;
        for (const int end : runEnds_) {
            const int s = qMax(start, from);
            const int e = qMin(end - 1, to);
            if (s < e) {
                QwtPlotCurve::drawSeries(painter, xMap, yMap, canvasRect, s, e);
            } else if (s == e) {
                const QPointF p = sample(s);
                const QPointF at(xMap.transform(p.x()), yMap.transform(p.y()));
                if (symbol()) {
                    symbol()->drawSymbol(painter, at);
                } else {
                    painter->setPen(pen());
                    painter->drawPoint(at);
                }
            }
            start = end;
        }
    }

private:
    QVector<int> runEnds_;
};

namespace {

// Which axis a channel is drawn against: the current on the left.
int axisOf(int channel) { return channel == 0 ? QwtPlot::yLeft : QwtPlot::yRight; }

struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        if (std::isfinite(v)) {
            lo = qMin(lo, v);
            hi = qMax(hi, v);
        }
    }
};

} // namespace

RecordingPlot::RecordingPlot(QWidget *parent)
    : QwtPlot(parent)
{
    setAutoReplot(false);
    setCanvasBackground(Qt::white);
    insertLegend(new QwtLegend, QwtPlot::TopLegend);
    enableAxis(QwtPlot::yRight, true);
    timeScale_ = new TimeScaleDraw;
    setAxisScaleDraw(QwtPlot::xBottom, timeScale_);

    auto *grid = new QwtPlotGrid;
    grid->setPen(QColor(220, 220, 220), 0.0, Qt::DotLine);
    grid->attach(this);
    applyTexts();
}

RecordingPlot::~RecordingPlot() = default;

QColor RecordingPlot::channelColor(int channel)
{
    static const QColor colors[8] = {
        QColor(31, 119, 180),  // current: blue
        QColor(214, 39, 40),   // red
        QColor(44, 160, 44),   // green
        QColor(255, 127, 14),  // orange
        QColor(148, 103, 189), // purple
        QColor(140, 86, 75),   // brown
        QColor(227, 119, 194), // pink
        QColor(23, 190, 207),  // cyan
    };
    return colors[qBound(0, channel, 7)];
}

QString RecordingPlot::channelTitle(int channel)
{
    return channel == 0 ? tr("#%1, µA").arg(0) : tr("#%1, V").arg(channel);
}

QString RecordingPlot::imageTitle(const QString &path, const vorun::RecordingHeader &header)
{
    QString title = QFileInfo(path).fileName();
    if (vorun::hasStartTime(header))
        title += QStringLiteral(" — ")
            + QDateTime::fromMSecsSinceEpoch(header.startTime, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QStringLiteral(" UTC");
    return title;
}

void RecordingPlot::setOverview(const vorun::Overview *overview)
{
    overview_ = overview;
    qDeleteAll(curves_);
    curves_.clear();
    bool current = false, voltage = false;
    if (overview_) {
        for (const int channel : overview_->channelList()) {
            auto *curve = new EnvelopeCurve;
            curve->setPen(channelColor(channel), 1.0);
            curve->setYAxis(axisOf(channel));
            curve->setZ(20);
            curve->attach(this);
            curves_ << curve;
            (channel == 0 ? current : voltage) = true;
        }
    }
    // Both axes stay when a recording has no channel at all.
    enableAxis(QwtPlot::yLeft, current || !voltage);
    enableAxis(QwtPlot::yRight, voltage || !current);
    applyTexts();
}

void RecordingPlot::applyTexts()
{
    setAxisTitle(QwtPlot::xBottom, tr("Time, s"));
    setAxisTitle(QwtPlot::yLeft, tr("Current, µA"));
    setAxisTitle(QwtPlot::yRight, tr("Voltage, V"));
    if (!overview_)
        return;
    const QVector<int> &list = overview_->channelList();
    for (int i = 0; i < curves_.size() && i < list.size(); ++i)
        curves_[i]->setTitle(channelTitle(list[i]));
}

void RecordingPlot::changeEvent(QEvent *event)
{
    QwtPlot::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}

bool RecordingPlot::showSpan(double t0, double t1)
{
    if (!overview_ || !overview_->isBuilt())
        return true;
    setAxisScale(QwtPlot::xBottom, t0, t1);
    updateAxes();
    // Time labels with the decimals that the tick step needs, no more.
    const QList<double> ticks = axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
    int decimals = 0;
    if (ticks.size() >= 2) {
        const double step = std::abs(ticks[1] - ticks[0]);
        while (decimals < 9) {
            const double scaled = step * std::pow(10.0, decimals);
            if (std::abs(scaled - std::round(scaled)) < 1e-6 * scaled)
                break;
            ++decimals;
        }
    }
    timeScale_->setDecimals(decimals);
    updateAxes();
    t0_ = t0;
    t1_ = t1;
    // The canvas is painted in its own pixels: the map's ends are where
    // t0 and t1 land on them.
    const QwtScaleMap xMap = canvasMap(QwtPlot::xBottom);
    return drawCurves(xMap.p1(), xMap.p2(), true);
}

// The curves of [t0_, t1_), which land at x0 .. x1 on the pixels painted,
// and the value axes fitted to them (the same for any pixels: they cover
// the same records). An envelope column is one pixel column [j, j + 1)
// of those pixels, cut at x0 and x1: a column of its own for every pixel
// the span crosses, none sharing one.
bool RecordingPlot::drawCurves(double x0, double x1, bool replotAfter)
{
    const vorun::Overview &ov = *overview_;
    const double t0 = t0_, t1 = t1_, span = t1 - t0;
    const int ch = ov.channelCount();
    const double period = ov.periodSeconds();

    if (!(x1 > x0)) // a canvas not laid out yet: one column
        x1 = x0 + 1.0;
    const double firstPixel = std::floor(x0);
    const int columns = qMax(1, int(std::ceil(x1) - firstPixel));
    const double secondsPerPixel = span / (x1 - x0);
    // The time at pixel position x.
    auto timeAt = [&](double x) { return t0 + (x - x0) * secondsPerPixel; };

    const qint64 from = ov.recordAt(t0);
    const qint64 to = ov.recordAt(t1);
    const bool sampled = to - from <= columns; // few records: draw them all
    QVector<QVector<QPointF>> points(ch);
    QVector<QVector<int>> runs(ch);
    Extent extent[2]; // left, right
    bool ok = true;

    auto closeRun = [&](int k) {
        if (!points[k].isEmpty() && (runs[k].isEmpty() || runs[k].last() != points[k].size()))
            runs[k] << points[k].size();
    };
    if (sampled) {
        // One record beyond each edge, so that the lines reach the frame.
        const qint64 a = qMax<qint64>(0, from - 1), b = qMin(ov.recordCount(), to + 1);
        values_.resize(int((b - a) * ch));
        ok = ov.values(a, b, values_.data());
        for (qint64 i = a; ok && i < b; ++i) {
            for (int k = 0; k < ch; ++k) {
                const double v = values_[int((i - a) * ch + k)];
                if (std::isnan(v)) {
                    closeRun(k);
                    continue;
                }
                points[k] << QPointF(double(i) * period, v);
                extent[axisOf(ov.channelList()[k]) == QwtPlot::yLeft ? 0 : 1].add(v);
            }
        }
    } else {
        bounds_.resize(columns + 1);
        envelope_.resize(columns * ch);
        // The pixels' edges, the first and the last cut to the span.
        ov.columnBounds(timeAt(firstPixel), timeAt(firstPixel + columns), columns, bounds_.data());
        for (qint64 &b : bounds_)
            b = qBound(from, b, to);
        ok = ov.envelope(bounds_.data(), columns, envelope_.data());
        for (int c = 0; ok && c < columns; ++c) {
            // A quarter into its pixel, not at its centre: a point there is
            // drawn in that pixel whether Qwt rounds it to whole pixels
            // (it rounds half way up or down by the last bit) or the
            // painter's scaling leaves it to the rasterizer.
            const double x = timeAt(firstPixel + c + 0.25);
            for (int k = 0; k < ch; ++k) {
                const vorun::MinMax &m = envelope_[c * ch + k];
                if (m.empty()) {
                    closeRun(k);
                    continue;
                }
                // Alternate the order so that the line zigzags through
                // each column's extent and on to the next.
                const bool down = c & 1;
                points[k] << QPointF(x, down ? m.max : m.min) << QPointF(x, down ? m.min : m.max);
                Extent &e = extent[axisOf(ov.channelList()[k]) == QwtPlot::yLeft ? 0 : 1];
                e.add(m.min);
                e.add(m.max);
            }
        }
    }

    // Each axis fits the finite values in view; an infinity is drawn past
    // the frame, so that its line runs off the edge it points to.
    double lo[2], hi[2];
    for (int s = 0; s < 2; ++s) {
        lo[s] = extent[s].lo;
        hi[s] = extent[s].hi;
        if (!(lo[s] <= hi[s])) {
            lo[s] = -1.0;
            hi[s] = 1.0;
        } else if (lo[s] == hi[s]) {
            const double pad = lo[s] == 0.0 ? 1.0 : std::abs(lo[s]) * 0.1;
            lo[s] -= pad;
            hi[s] += pad;
        } else {
            const double pad = (hi[s] - lo[s]) * 0.05;
            lo[s] -= pad;
            hi[s] += pad;
        }
    }
    setAxisScale(QwtPlot::yLeft, lo[0], hi[0]);
    setAxisScale(QwtPlot::yRight, lo[1], hi[1]);
    for (int k = 0; k < ch; ++k) {
        const int s = axisOf(ov.channelList()[k]) == QwtPlot::yLeft ? 0 : 1;
        const double beyond = hi[s] - lo[s];
        for (QPointF &p : points[k]) {
            if (p.y() == std::numeric_limits<double>::infinity())
                p.setY(hi[s] + beyond);
            else if (p.y() == -std::numeric_limits<double>::infinity())
                p.setY(lo[s] - beyond);
        }
        closeRun(k);
        // Records far enough apart to be told one from another are marked
        // each with a dot: a recording of a few records shows its points.
        const bool marked = sampled && points[k].size() * 8 <= columns;
        if (marked != (curves_[k]->symbol() != nullptr)) {
            curves_[k]->setSymbol(marked ? new QwtSymbol(QwtSymbol::Ellipse, QBrush(curves_[k]->pen().color()),
                                                         QPen(curves_[k]->pen().color()), QSize(7, 7))
                                         : nullptr);
        }
        curves_[k]->setRuns(points[k], runs[k]);
    }
    if (replotAfter)
        replot();
    return ok;
}

// Draws the curves anew for the canvas of the image, whose width in pixels
// the renderer knows only once it has laid the image out.
class ColumnRenderer : public QwtPlotRenderer
{
public:
    explicit ColumnRenderer(RecordingPlot &plot) : plot_(plot) {}
    void renderCanvas(const QwtPlot *plot, QPainter *painter, const QRectF &canvasRect,
                      const QwtScaleMap *maps) const override
    {
        // Where the time axis's ends land on the image's dots: its map is
        // in the plot's units, which the painter scales to them.
        const QwtScaleMap &x = maps[QwtPlot::xBottom];
        const QTransform &toDots = painter->transform();
        if (plot_.overview_ && plot_.overview_->isBuilt())
            plot_.drawCurves(toDots.map(QPointF(x.p1(), 0.0)).x(), toDots.map(QPointF(x.p2(), 0.0)).x(), false);
        QwtPlotRenderer::renderCanvas(plot, painter, canvasRect, maps);
    }

private:
    RecordingPlot &plot_;
};

vorun::ErrorCode RecordingPlot::saveImage(const QString &path, const QSize &size)
{
    const char *format = vorun::imageFormatOf(path);
    if (!format || size.isEmpty())
        return vorun::CantCreateOutputFile;
    // The renderer opens its file by name: a named temporary beside the
    // image, put in its place once the renderer has written and closed it.
    vorun::AtomicOutput out(path, vorun::AtomicOutput::Named);
    if (const vorun::ErrorCode code = out.open())
        return code;
    const QString temporary = vorun::decodeFileName(out.temporaryPath());
    ColumnRenderer renderer(*this);
    // 96 dots per inch: millimetres that make `size` pixels.
    constexpr int kDpi = 96;
    const QSizeF mm(size.width() * 25.4 / kDpi, size.height() * 25.4 / kDpi);
    renderer.renderDocument(this, temporary, QLatin1String(format), mm, kDpi);
    if (QFileInfo(temporary).size() <= 0)
        return vorun::FailedToWrite; // the renderer says nothing of a failure
    return out.commit();
}
