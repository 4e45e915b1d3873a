/*
 * Shows one recording as a zoomable plot in a window and lets the user pick a range of whole
 * seconds with two dashed lines. The constructor builds the widgets, and load() then reads the
 * recording into overview_; until that has succeeded, the mouse and redraw() leave the plot alone.
 * Two pieces of state drive the display: marks_ holds the range, t0_ and t1_ the time in view. A
 * change of marks_ is followed by placeMarkers(), which updates lines, captions, labels, buttons
 * and figures together, while a change of view goes through setView(), which bounds it and calls
 * redraw().
 */
#include "app/previewwindow.h"

#include "app/figurespanel.h"
#include "plot/recordingplot.h"
#include "export/outputname.h"
#include "recording/format.h"
#include "recording/span.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QMessageBox>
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

#include <qwt_plot_canvas.h>
#include <qwt_plot_marker.h>
#include <qwt_plot_zoneitem.h>
#include <qwt_scale_map.h>
#include <qwt_text.h>

#include <cmath>
#include <limits>

namespace {

constexpr int kGrabPixels = 6; // how near a marker the mouse takes it

// The progress dialog of the overview pass, in the style of the
// conversion's: the dialog moves and Cancel is let through at each point.
class DialogMonitor : public vorun::ConversionMonitor
{
public:
    explicit DialogMonitor(QProgressDialog &d) : dialog(d) {}
    void progress(qint64 done, qint64 total) override
    {
        // Whole percent, rounded down: 1 of 3 gives 33. A total of 0 counts as finished and avoids
        // a division by zero.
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

    plot_ = new RecordingPlot(this);
    plot_->setObjectName(QStringLiteral("plot"));

    zone_ = new QwtPlotZoneItem;
    zone_->setOrientation(Qt::Vertical);
    zone_->setBrush(QColor(255, 200, 0, 28));
    zone_->setPen(QPen(Qt::NoPen));
    // An attached item belongs to the plot, which deletes it; that is why the zone and the markers
    // have no parent and are not deleted here.
    zone_->attach(plot_);
    for (QwtPlotMarker *&m : markers_) {
        m = new QwtPlotMarker;
        m->setLineStyle(QwtPlotMarker::VLine);
        m->setLinePen(QColor(60, 60, 60), 2.0, Qt::DashLine);
        // Qwt draws items in rising z order and a curve has 20 by default, so 30 keeps the lines
        // on top of such curves.
        m->setZ(30);
        m->attach(plot_);
    }

    plot_->canvas()->installEventFilter(this);
    // Without tracking, Qt sends moves only while a button is held, and the cursor could not
    // change when it passes over a line.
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

    figures_ = new FiguresPanel(this);
    sizeBox_ = new QComboBox(this);
    sizeBox_->setObjectName(QStringLiteral("comboBoxImageSize"));
    saveButton_ = new QPushButton(this);
    saveButton_->setObjectName(QStringLiteral("pushButtonSaveImage"));
    connect(saveButton_, &QPushButton::clicked, this, &PreviewWindow::askSaveImage);

    auto *row = new QHBoxLayout;
    row->addWidget(rangeLabel_);
    row->addStretch(1);
    row->addWidget(sizeBox_);
    row->addWidget(saveButton_);
    row->addWidget(useButton_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(plot_, 1);
    layout->addWidget(figures_);
    layout->addWidget(hintLabel_);
    layout->addLayout(row);

    // 900 x 500, or the screen where that does not fit.
    QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QSize room = screen ? screen->availableGeometry().size() : QSize(900, 500);
    // The smaller value wins for each side separately: 800 x 600 of free room gives a window of
    // 800 x 500.
    resize(qMin(900, room.width()), qMin(500, room.height()));

    // Comes after all the widgets are made, since it writes to the labels, buttons and size list
    // and, through placeMarkers(), to the figures.
    applyTexts();
    placeMarkers();
}

PreviewWindow::~PreviewWindow() = default;

QwtPlot *PreviewWindow::plot() const { return plot_; }

vorun::PassResult PreviewWindow::load(QWidget *dialogParent)
{
    QProgressDialog dialog(tr("Reading the recording..."), tr("Cancel"), 0, 100, dialogParent);
    dialog.setWindowTitle(windowTitle());
    dialog.setWindowModality(Qt::WindowModal);
    // Qt otherwise holds a progress dialog back for some seconds; here it is to be up from the
    // start.
    dialog.setMinimumDuration(0);
    dialog.show();
    QCoreApplication::processEvents();
    DialogMonitor monitor(dialog);
    const vorun::PassResult result = overview_.build(fileName_, &monitor);
    dialog.hide();
    // On a failure or a cancel the range, the limits and the view keep their earlier values, and
    // the caller learns the reason from the result.
    if (!result.ok)
        return result;

    plot_->setOverview(&overview_);
    figures_->setRecording(fileName_, &overview_);

    const double last = overview_.lastTime();
    // Rounds up to a whole second: a last record at 59.2 s gives 60. The 1e-9 absorbs rounding
    // noise, so that 60.0000000001 stays 60 instead of becoming 61.
    endLimit_ = overview_.recordCount() > 0 ? qint64(std::ceil(last - 1e-9)) : 0;
    // A recording of a few records is shown across the plot, one period
    // past its last record, not in the corner of a whole second.
    const double records = double(overview_.recordCount()) * overview_.periodSeconds();
    // Three records at 0, 0.25 and 0.5 s are shown over 0.75 s, not over the full second of
    // endLimit_. The lower bounds keep the width above zero even for an empty recording, which
    // setView() relies on.
    fullEnd_ = overview_.recordCount() <= 3 ? qMax(records, 1e-4)
                                            : qMax(qMax(double(endLimit_), records), 1e-3);
    // A fresh load selects the whole recording. The marks must be set after endLimit_ and before
    // placeMarkers() draws them.
    marks_[0] = 0;
    marks_[1] = endLimit_;
    applyTexts();
    placeMarkers();
    showAll();
    return result;
}

// Sets each text anew, so it serves the first display, a change of language and a change of state
// alike. Of the two red hints the stale one wins, because reading the recording anew also settles
// a failed read.
void PreviewWindow::applyTexts()
{
    setWindowTitle(tr("Preview — %1").arg(QFileInfo(fileName_).fileName()));
    hintLabel_->setText(stale_ ? QStringLiteral("<font color='red'>%1</font>").arg(
                                   tr("The recording has changed on disk since it was read here: "
                                      "press Preview again to read it anew."))
        : readFailed_
        ? QStringLiteral("<font color='red'>%1</font>").arg(tr("The recording could not be read; it may have been cut short."))
        : tr("Wheel: zoom the time axis. Drag: move it. Double-click: the whole recording. "
             "Drag a dashed line to set the range."));
    useButton_->setText(tr("Use this range"));
    saveButton_->setText(tr("Save image..."));
    saveButton_->setToolTip(tr("Saves the plot as in view, as PNG, SVG or PDF"));
    // Clearing the list loses the selection, so its index is kept and set again. Before the first
    // filling the index is -1, which becomes 0, "As shown".
    const int chosen = qMax(0, sizeBox_->currentIndex());
    sizeBox_->clear();
    // The empty size is a signal to saveImage() to use the plot's own size.
    sizeBox_->addItem(tr("As shown"), QSize());
    for (const QSize s : {QSize(1280, 720), QSize(1920, 1080), QSize(3840, 2160)})
        sizeBox_->addItem(tr("%1 × %2 px").arg(s.width()).arg(s.height()), s);
    sizeBox_->setCurrentIndex(chosen);
    sizeBox_->setToolTip(tr("The size of a saved image"));
    // The captions and the range label are translated texts too, and they are set there.
    placeMarkers();
}

// stale_ is not cleared again, not even by load(), so new data needs a new PreviewWindow. The plot
// and the saving of images stay available; the range button goes off.
void PreviewWindow::markStale()
{
    if (stale_)
        return;
    stale_ = true;
    // Figures of the new data beside a plot of the old would mislead.
    figures_->setRecording(QString(), nullptr);
    applyTexts();
}

void PreviewWindow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}

// marks_ is not kept in order, since a dragged line may cross the other: marks of 40 and 10 mean a
// range from 10 to 40.
qint64 PreviewWindow::rangeStart() const { return qMin(marks_[0], marks_[1]); }
qint64 PreviewWindow::rangeEnd() const { return qMax(marks_[0], marks_[1]); }

// Rounds to the nearest second within 0 to endLimit_: 12.4 gives 12, 12.5 gives 13, and a point
// left of the axis start gives 0.
qint64 PreviewWindow::snap(double seconds) const
{
    if (!(seconds > 0)) // NaN too
        return 0;
    return qMin(endLimit_, qint64(std::floor(seconds + 0.5)));
}

// With endLimit_ at 60, start 10 and length 20 give 10 to 30, and length -1 gives 10 to 60. A
// start of 70 is cut to 60 and leaves an empty range, which turns the range button off. No
// rangeChosen is emitted, so following the form's fields does not echo back to them.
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
    // Many mouse moves of a drag fall within the same second; they end here without a replot.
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
        markers_[i]->setLabel(QwtText(i == left ? tr("Start") : tr("End")));
    }
    // Needs the new x values from the loop above, because it measures the pixels between the
    // lines.
    placeMarkerLabels(left);
    zone_->setInterval(markTime(rangeStart()), markTime(rangeEnd()));
    const qint64 a = rangeStart(), b = rangeEnd();
    rangeLabel_->setText(b >= endLimit_ ? tr("From %1 s to the end").arg(a) : tr("From %1 s to %2 s").arg(a).arg(b));
    useButton_->setEnabled(overview_.isBuilt() && !stale_ && a < b);
    saveButton_->setEnabled(overview_.isBuilt());
    // A range that reaches endLimit_ is passed on as length -1, as useRange() does: with the limit
    // at 60, marks 10 and 60 give -1, marks 10 and 40 give 30.
    figures_->setRange(a, b >= endLimit_ ? -1 : b - a);
    plot_->replot();
}

bool PreviewWindow::placeMarkerLabels(int left)
{
    // Each caption inside the range, beside its line; where the lines are
    // too close for both, outside them; where the edge leaves no room
    // outside, the End caption goes under the Start one.
    const QFontMetrics metrics(plot_->canvas()->font());
    const int startWidth = metrics.horizontalAdvance(tr("Start")) + 8;
    const int endWidth = metrics.horizontalAdvance(tr("End")) + 8;
    const int x0 = int(plot_->transform(QwtPlot::xBottom, markers_[left]->xValue()));
    const int x1 = int(plot_->transform(QwtPlot::xBottom, markers_[1 - left]->xValue()));
    const int width = plot_->canvas()->width();
    Qt::Alignment startAlign = Qt::AlignTop | Qt::AlignRight, endAlign = Qt::AlignTop | Qt::AlignLeft;
    // With captions 40 and 34 pixels wide, lines at 100 and 150 are too close, as 50 is less than
    // 74. The captions go outside if the canvas is at least 184 wide. With lines at 10 and 50
    // there is no room on the left, so both go to the right, Start at the top and End at
    // mid-height.
    if (x1 - x0 < startWidth + endWidth) {
        if (x0 - startWidth >= 0 && x1 + endWidth <= width) {
            startAlign = Qt::AlignTop | Qt::AlignLeft;
            endAlign = Qt::AlignTop | Qt::AlignRight;
        } else {
            // Both on the side with room, one above the other.
            const Qt::Alignment side = x1 + endWidth <= width ? Qt::AlignRight : Qt::AlignLeft;
            startAlign = Qt::AlignTop | side;
            endAlign = Qt::AlignVCenter | side;
        }
    }
    // The result tells redraw() whether a second replot is needed; placeMarkers() replots anyway
    // and ignores it.
    const bool changed = markers_[left]->labelAlignment() != startAlign || markers_[1 - left]->labelAlignment() != endAlign;
    markers_[left]->setLabelAlignment(startAlign);
    markers_[1 - left]->setLabelAlignment(endAlign);
    return changed;
}

QRect PreviewWindow::markerLabelRect(int which) const
{
    // As the marker draws a vertical line's caption: beside the line, at
    // the top or the middle of the canvas.
    const QwtPlotMarker *m = markers_[which];
    const QSize text = m->label().textSize(plot_->canvas()->font()).toSize();
    const int x = int(plot_->transform(QwtPlot::xBottom, m->xValue()));
    const Qt::Alignment a = m->labelAlignment();
    const int spacing = m->spacing();
    // With the line at 100, a spacing of 2 and a text 30 wide, a left caption begins at 68 and a
    // right one at 102. Only the alignments that placeMarkerLabels() sets are covered.
    const int left = a & Qt::AlignLeft ? x - spacing - text.width() : x + spacing;
    const int height = plot_->canvas()->height();
    const int top = a & Qt::AlignTop ? spacing : (height - text.height()) / 2;
    return QRect(left, top, text.width(), text.height());
}

void PreviewWindow::useRange()
{
    const qint64 a = rangeStart(), b = rangeEnd();
    emit rangeChosen(a, b >= endLimit_ ? -1 : b - a);
}

vorun::ErrorCode PreviewWindow::saveImage(const QString &path, QSize size)
{
    if (size.isEmpty())
        size = plot_->size();
    plot_->setTitle(RecordingPlot::imageTitle(fileName_, overview_.header()));
    const vorun::ErrorCode code = plot_->saveImage(path, size);
    // The title is for the image only. It is removed and the view drawn again whether or not the
    // save succeeded, before the code is returned.
    plot_->setTitle(QString());
    redraw();
    return code;
}

void PreviewWindow::askSaveImage()
{
    const QString png = tr("PNG image (*.png)"), svg = tr("SVG image (*.svg)"), pdf = tr("PDF document (*.pdf)");
    // Goes in as the preselected filter and comes back as the one the user chose, which decides
    // the extension below.
    QString filter = png;
    const QFileInfo recording(fileName_);
    QString path = QFileDialog::getSaveFileName(this, tr("Save image"),
                                                recording.dir().filePath(recording.completeBaseName() + QStringLiteral(".png")),
                                                png + QStringLiteral(";;") + svg + QStringLiteral(";;") + pdf, &filter);
    if (path.isEmpty())
        return;
    // A typed name that tells no image format gets the extension of the chosen filter: "plot"
    // under the SVG filter becomes "plot.svg".
    if (!vorun::imageFormatOf(path))
        path += filter == svg ? QStringLiteral(".svg") : filter == pdf ? QStringLiteral(".pdf") : QStringLiteral(".png");
    const vorun::ErrorCode code = saveImage(path, sizeBox_->currentData().toSize());
    if (code)
        QMessageBox::warning(this, tr("Save image"),
                             tr("The image could not be saved: %1").arg(QCoreApplication::translate("MainWindow", vorun::errorText(code))));
}

void PreviewWindow::showAll()
{
    setView(0.0, fullEnd_);
}

void PreviewWindow::setView(double t0, double t1)
{
    // At least a few records in view, at most the whole recording.
    const double minSpan = qMin(fullEnd_, qMax(4 * overview_.periodSeconds(), 1e-4));
    // The lower bound is itself capped by fullEnd_, so the bounds stay in order for a very short
    // recording.
    double span = qBound(minSpan, t1 - t0, fullEnd_);
    if (!(span > 0))
        span = fullEnd_;
    // The window is shifted, not cut, at the ends: in a recording of 60 s, -5 to 15 becomes 0 to
    // 20, and 50 to 70 becomes 40 to 60. This is what stops a pan at the edges.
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

// Returning true keeps an event from the canvas; a resize and the events not handled here are
// passed on.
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
        // One wheel notch is 120: forward shrinks the span to 0.8 of itself, backward widens it to
        // 1.25, and finer wheels zoom by a fitting part of that.
        const double factor = std::pow(0.8, steps / 120.0);
        const double at = plot_->invTransform(QwtPlot::xBottom, int(e->position().x()));
        const double span = (t1_ - t0_) * factor;
        // Keeps the time under the mouse in place: with 0 to 10 in view and the mouse at 4, the
        // share is 0.4, and one notch gives 0.8 to 8.8, where 4 is again at 0.4. Near the ends
        // setView() may shift this.
        const double share = t1_ > t0_ ? (at - t0_) / (t1_ - t0_) : 0.5;
        setView(at - share * span, at - share * span + span);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // A line within reach takes the press; only a press away from both starts a pan.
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
            // On a canvas 600 pixels wide showing 30 s, a move of 100 pixels to the right gives 5
            // s, and the view starts 5 s earlier. The shift is measured from the press, so
            // rounding does not add up over the moves.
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
        // Qt sends the double-click in place of the second press, so any drag state is dropped
        // before the view changes.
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
    const bool ok = plot_->showSpan(t0_, t1_);
    // The captions' room is in pixels, known once the axis has its scale.
    if (placeMarkerLabels(marks_[0] <= marks_[1] ? 0 : 1))
        plot_->replot();
    // Acts only when the outcome of the read changes, so the hint turns red at the first failure
    // and back at the next success, without resetting the texts at each redraw. applyTexts() does
    // not call redraw(), so this cannot loop.
    if (ok != !readFailed_) {
        readFailed_ = !ok;
        applyTexts();
    }
}
