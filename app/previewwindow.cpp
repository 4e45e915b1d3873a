#include "app/previewwindow.h"

#include "recording/format.h"
#include "recording/span.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <qwt_legend.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoneitem.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_map.h>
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
                painter->setPen(pen());
                painter->drawPoint(QPointF(xMap.transform(p.x()), yMap.transform(p.y())));
            }
            start = end;
        }
    }

private:
    QVector<int> runEnds_;
};

namespace {

constexpr int kGrabPixels = 6; // how near a marker the mouse takes it

bool isFiniteValue(double v) { return std::isfinite(v); }

// Which axis a channel is drawn against: the current on the left.
int axisOf(int channel) { return channel == 0 ? QwtPlot::yLeft : QwtPlot::yRight; }

struct Extent {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    void add(double v)
    {
        if (isFiniteValue(v)) {
            lo = qMin(lo, v);
            hi = qMax(hi, v);
        }
    }
};

// The progress dialog of the overview pass, in the style of the
// conversion's: the dialog moves and Cancel is let through at each point.
class DialogMonitor : public vorun::ConversionMonitor
{
public:
    explicit DialogMonitor(QProgressDialog &d) : dialog(d) {}
    void progress(qint64 done, qint64 total) override
    {
        dialog.setValue(total > 0 ? int(done * 100 / total) : 100);
        QCoreApplication::processEvents();
    }
    bool canceled() override { return dialog.wasCanceled(); }

private:
    QProgressDialog &dialog;
};

} // namespace

PreviewWindow::PreviewWindow(const QString &fileName, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , fileName_(fileName)
{
    setAttribute(Qt::WA_WindowPropagation); // the main window's font and locale
    setObjectName(QStringLiteral("PreviewWindow"));

    plot_ = new QwtPlot(this);
    plot_->setObjectName(QStringLiteral("plot"));
    plot_->setAutoReplot(false);
    plot_->setCanvasBackground(Qt::white);
    plot_->insertLegend(new QwtLegend, QwtPlot::TopLegend);
    plot_->enableAxis(QwtPlot::yRight, true);
    timeScale_ = new TimeScaleDraw;
    plot_->setAxisScaleDraw(QwtPlot::xBottom, timeScale_);

    auto *grid = new QwtPlotGrid;
    grid->setPen(QColor(220, 220, 220), 0.0, Qt::DotLine);
    grid->attach(plot_);

    zone_ = new QwtPlotZoneItem;
    zone_->setOrientation(Qt::Vertical);
    zone_->setBrush(QColor(255, 200, 0, 28));
    zone_->setPen(QPen(Qt::NoPen));
    zone_->attach(plot_);
    for (QwtPlotMarker *&m : markers_) {
        m = new QwtPlotMarker;
        m->setLineStyle(QwtPlotMarker::VLine);
        m->setLinePen(QColor(60, 60, 60), 2.0, Qt::DashLine);
        m->setZ(30);
        m->attach(plot_);
    }

    plot_->canvas()->installEventFilter(this);
    plot_->canvas()->setMouseTracking(true);
    // A window of its own, not a dialog: Esc closes it as a dialog's would.
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    hintLabel_ = new QLabel(this);
    hintLabel_->setWordWrap(true);
    rangeLabel_ = new QLabel(this);
    rangeLabel_->setObjectName(QStringLiteral("labelRange"));
    useButton_ = new QPushButton(this);
    useButton_->setObjectName(QStringLiteral("pushButtonUseRange"));
    connect(useButton_, &QPushButton::clicked, this, &PreviewWindow::useRange);

    auto *row = new QHBoxLayout;
    row->addWidget(rangeLabel_);
    row->addStretch(1);
    row->addWidget(useButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(plot_, 1);
    layout->addWidget(hintLabel_);
    layout->addLayout(row);

    // 900 x 500, or the screen where that does not fit.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(900, 500);
    resize(qMin(900, room.width()), qMin(500, room.height()));

    applyTexts();
    placeMarkers();
}

PreviewWindow::~PreviewWindow() = default;

QColor PreviewWindow::channelColor(int channel)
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

vorun::PassResult PreviewWindow::load(QWidget *dialogParent)
{
    QProgressDialog dialog(tr("Reading the recording..."), tr("Cancel"), 0, 100, dialogParent);
    dialog.setWindowTitle(windowTitle());
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(0);
    dialog.show();
    QCoreApplication::processEvents();
    DialogMonitor monitor(dialog);
    const vorun::PassResult result = overview_.build(fileName_, &monitor);
    dialog.hide();
    if (!result.ok)
        return result;

    qDeleteAll(curves_);
    curves_.clear();
    bool current = false, voltage = false;
    for (const int channel : overview_.channelList()) {
        auto *curve = new EnvelopeCurve;
        curve->setPen(channelColor(channel), 1.0);
        curve->setYAxis(axisOf(channel));
        curve->setZ(20);
        curve->attach(plot_);
        curves_ << curve;
        (channel == 0 ? current : voltage) = true;
    }
    // Both axes stay when a recording has no channel at all.
    plot_->enableAxis(QwtPlot::yLeft, current || !voltage);
    plot_->enableAxis(QwtPlot::yRight, voltage || !current);

    const double last = overview_.lastTime();
    endLimit_ = overview_.recordCount() > 0 ? qint64(std::ceil(last - 1e-9)) : 0;
    fullEnd_ = qMax(qMax(double(endLimit_), overview_.recordCount() * overview_.periodSeconds()), 1e-3);
    marks_[0] = 0;
    marks_[1] = endLimit_;
    applyTexts();
    placeMarkers();
    showAll();
    return result;
}

void PreviewWindow::applyTexts()
{
    setWindowTitle(tr("Preview — %1").arg(QFileInfo(fileName_).fileName()));
    plot_->setAxisTitle(QwtPlot::xBottom, tr("Time, s"));
    plot_->setAxisTitle(QwtPlot::yLeft, tr("Current, µA"));
    plot_->setAxisTitle(QwtPlot::yRight, tr("Voltage, V"));
    const QVector<int> &list = overview_.channelList();
    for (int i = 0; i < curves_.size() && i < list.size(); ++i)
        curves_[i]->setTitle(list[i] == 0 ? tr("#%1, µA").arg(0) : tr("#%1, V").arg(list[i]));
    hintLabel_->setText(stale_ ? QStringLiteral("<font color='red'>%1</font>").arg(
                                   tr("The recording has changed on disk since it was read here: "
                                      "press Preview again to read it anew."))
        : readFailed_
        ? QStringLiteral("<font color='red'>%1</font>").arg(tr("The recording could not be read; it may have been cut short."))
        : tr("Wheel: zoom the time axis. Drag: move it. Double-click: the whole recording. "
             "Drag a dashed line to set the range."));
    useButton_->setText(tr("Use this range"));
    placeMarkers();
}

void PreviewWindow::markStale()
{
    if (stale_)
        return;
    stale_ = true;
    applyTexts();
}

void PreviewWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}

qint64 PreviewWindow::rangeStart() const { return qMin(marks_[0], marks_[1]); }
qint64 PreviewWindow::rangeEnd() const { return qMax(marks_[0], marks_[1]); }

qint64 PreviewWindow::snap(double seconds) const
{
    if (!(seconds > 0)) // NaN too
        return 0;
    return qMin(endLimit_, qint64(std::floor(seconds + 0.5)));
}

void PreviewWindow::setRange(qint64 start, qint64 length)
{
    const qint64 a = qBound<qint64>(0, start, endLimit_);
    // Both come from fields bounded far inside 64 bits.
    const qint64 b = length < 0 ? endLimit_ : qBound<qint64>(a, start + length, endLimit_);
    marks_[0] = a;
    marks_[1] = b;
    placeMarkers();
}

void PreviewWindow::moveMarker(int which, qint64 second)
{
    if (marks_[which] == second)
        return;
    marks_[which] = second;
    placeMarkers();
}

double PreviewWindow::markTime(qint64 second) const
{
    // Where the conversion's span starts or ends for this second: at the
    // record that second stands for, which lies at it or just before it when
    // the period does not divide a second.
    const qint16 period = overview_.header().samplePeriod;
    return double(vorun::recordAtSecond(second, period) * period) / double(vorun::kRecordsPerSecondAtPeriod1);
}

void PreviewWindow::placeMarkers()
{
    const int left = marks_[0] <= marks_[1] ? 0 : 1;
    for (int i = 0; i < 2; ++i) {
        markers_[i]->setXValue(markTime(marks_[i]));
        // Each caption inside the range, beside its line.
        markers_[i]->setLabel(QwtText(i == left ? tr("Start") : tr("End")));
        markers_[i]->setLabelAlignment(Qt::AlignTop | (i == left ? Qt::AlignRight : Qt::AlignLeft));
    }
    zone_->setInterval(markTime(rangeStart()), markTime(rangeEnd()));
    const qint64 a = rangeStart(), b = rangeEnd();
    rangeLabel_->setText(b >= endLimit_ ? tr("From %1 s to the end").arg(a) : tr("From %1 s to %2 s").arg(a).arg(b));
    useButton_->setEnabled(overview_.isBuilt() && !stale_ && a < b);
    plot_->replot();
}

void PreviewWindow::useRange()
{
    const qint64 a = rangeStart(), b = rangeEnd();
    emit rangeChosen(a, b >= endLimit_ ? -1 : b - a);
}

void PreviewWindow::showAll()
{
    setView(0.0, fullEnd_);
}

void PreviewWindow::setView(double t0, double t1)
{
    // At least a few records in view, at most the whole recording.
    const double minSpan = qMin(fullEnd_, qMax(4 * overview_.periodSeconds(), 1e-4));
    double span = qBound(minSpan, t1 - t0, fullEnd_);
    if (!(span > 0))
        span = fullEnd_;
    t0 = qBound(0.0, t0, fullEnd_ - span);
    t0_ = t0;
    t1_ = t0 + span;
    redraw();
}

int PreviewWindow::markerNear(int x) const
{
    int found = -1;
    double best = kGrabPixels + 1;
    for (int i = 0; i < 2; ++i) {
        const double d = std::abs(plot_->transform(QwtPlot::xBottom, markTime(marks_[i])) - x);
        if (d <= kGrabPixels && d < best) {
            best = d;
            found = i;
        }
    }
    return found;
}

bool PreviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != plot_->canvas() || !overview_.isBuilt())
        return QWidget::eventFilter(watched, event);
    QWidget *canvas = plot_->canvas();
    switch (event->type()) {
    case QEvent::Resize:
        redraw();
        break;
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        const int steps = e->angleDelta().y();
        if (steps == 0)
            return true;
        const double factor = std::pow(0.8, steps / 120.0);
        const double at = plot_->invTransform(QwtPlot::xBottom, int(e->position().x()));
        const double span = (t1_ - t0_) * factor;
        const double share = t1_ > t0_ ? (at - t0_) / (t1_ - t0_) : 0.5;
        setView(at - share * span, at - share * span + span);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        dragging_ = markerNear(e->pos().x());
        panning_ = dragging_ < 0;
        pressX_ = e->pos().x();
        pressT0_ = t0_;
        if (panning_)
            canvas->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const int x = e->pos().x();
        if (dragging_ >= 0) {
            moveMarker(dragging_, snap(plot_->invTransform(QwtPlot::xBottom, x)));
        } else if (panning_) {
            const QwtScaleMap map = plot_->canvasMap(QwtPlot::xBottom);
            const double pixels = qMax(1.0, std::abs(map.p2() - map.p1()));
            const double dt = (x - pressX_) * (t1_ - t0_) / pixels;
            setView(pressT0_ - dt, pressT0_ - dt + (t1_ - t0_));
        } else {
            canvas->setCursor(markerNear(x) >= 0 ? Qt::SizeHorCursor : Qt::ArrowCursor);
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            dragging_ = -1;
            panning_ = false;
            canvas->setCursor(Qt::ArrowCursor);
        }
        return true;
    case QEvent::MouseButtonDblClick:
        dragging_ = -1;
        panning_ = false;
        showAll();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PreviewWindow::redraw()
{
    if (!overview_.isBuilt())
        return;
    const double span = t1_ - t0_;
    plot_->setAxisScale(QwtPlot::xBottom, t0_, t1_);
    plot_->updateAxes();
    // Time labels with the decimals that the tick step needs, no more.
    const QList<double> ticks = plot_->axisScaleDiv(QwtPlot::xBottom).ticks(QwtScaleDiv::MajorTick);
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
    plot_->updateAxes();
    const QwtScaleMap xMap = plot_->canvasMap(QwtPlot::xBottom);
    const int columns = qMax(1, int(std::lround(std::abs(xMap.p2() - xMap.p1()))));
    const int ch = overview_.channelCount();
    const double period = overview_.periodSeconds();

    const qint64 from = overview_.recordAt(t0_);
    const qint64 to = overview_.recordAt(t1_);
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
        const qint64 a = qMax<qint64>(0, from - 1), b = qMin(overview_.recordCount(), to + 1);
        values_.resize(int((b - a) * ch));
        ok = overview_.values(a, b, values_.data());
        for (qint64 i = a; ok && i < b; ++i) {
            for (int k = 0; k < ch; ++k) {
                const double v = values_[int((i - a) * ch + k)];
                if (std::isnan(v)) {
                    closeRun(k);
                    continue;
                }
                points[k] << QPointF(double(i) * period, v);
                extent[axisOf(overview_.channelList()[k]) == QwtPlot::yLeft ? 0 : 1].add(v);
            }
        }
    } else {
        bounds_.resize(columns + 1);
        envelope_.resize(columns * ch);
        overview_.columnBounds(t0_, t1_, columns, bounds_.data());
        ok = overview_.envelope(bounds_.data(), columns, envelope_.data());
        const double width = span / columns;
        for (int c = 0; ok && c < columns; ++c) {
            const double x = t0_ + (c + 0.5) * width;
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
                Extent &e = extent[axisOf(overview_.channelList()[k]) == QwtPlot::yLeft ? 0 : 1];
                e.add(m.min);
                e.add(m.max);
            }
        }
    }
    if (ok != !readFailed_) {
        readFailed_ = !ok;
        applyTexts();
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
    plot_->setAxisScale(QwtPlot::yLeft, lo[0], hi[0]);
    plot_->setAxisScale(QwtPlot::yRight, lo[1], hi[1]);
    for (int k = 0; k < ch; ++k) {
        const int s = axisOf(overview_.channelList()[k]) == QwtPlot::yLeft ? 0 : 1;
        const double beyond = hi[s] - lo[s];
        for (QPointF &p : points[k]) {
            if (p.y() == std::numeric_limits<double>::infinity())
                p.setY(hi[s] + beyond);
            else if (p.y() == -std::numeric_limits<double>::infinity())
                p.setY(lo[s] - beyond);
        }
        closeRun(k);
        curves_[k]->setRuns(points[k], runs[k]);
    }
    plot_->replot();
}
