#pragma once
// The preview of a recording: its channels against time (the current on the
// left axis, the voltages on the right), drawn from the core's overview as
// the exact min/max envelope of each pixel column, or sample by sample when
// few enough records are in view. The wheel zooms the time axis, a drag pans
// it, a double-click shows the whole recording again. Two dashed markers,
// snapped to whole seconds, show the conversion's range; they follow the
// window's Start and Duration (setRange) and "Use this range" hands them
// back (rangeChosen). Under the plot, the figures of the range
// (FiguresPanel); "Save image..." writes the view as PNG, SVG or PDF.

#include "recording/format.h"
#include "recording/overview.h"

#include <QString>
#include <QVector>
#include <QWidget>

class FiguresPanel;
class QComboBox;
class QLabel;
class QPushButton;
class QwtPlot;
class QwtPlotMarker;
class QwtPlotZoneItem;
class RecordingPlot;

class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWindow(const QString &fileName, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    // Builds the overview under a progress dialog with a Cancel button,
    // shown over `dialogParent`. On success the plot shows the whole
    // recording; a cancel gives canceled, a failure its code.
    vorun::PassResult load(QWidget *dialogParent);

    const QString &fileName() const { return fileName_; }
    // The recording changed on disk since it was read: the preview says so
    // and offers no range from the old data.
    void markStale();
    bool isStale() const { return stale_; }
    const vorun::Overview &overview() const { return overview_; }
    QwtPlot *plot() const;

    // The markers in whole seconds, left one first.
    qint64 rangeStart() const;
    qint64 rangeEnd() const;
    // The last whole second a marker can take: the first at or after the
    // last record. A range ending there converts to the end.
    qint64 endLimit() const { return endLimit_; }
    // Where a marker at `second` stands on the time axis: at the time of the
    // record a range starting or ending there starts or ends at.
    double markTime(qint64 second) const;
    // Where marker `which` draws its caption on the canvas.
    QRect markerLabelRect(int which) const;

    // The time window in view, in seconds.
    double viewStart() const { return t0_; }
    double viewEnd() const { return t1_; }
    void setView(double t0, double t1);
    void showAll();

    // The figures of the range, under the plot.
    const FiguresPanel *figures() const { return figures_; }

    // Writes the plot as in view, titled with the recording's name and start
    // time, into `path` (.png, .svg or .pdf) at `size` pixels (96 dpi; an
    // empty size: the plot's own). Returns 0 or the code of the failure.
    vorun::ErrorCode saveImage(const QString &path, QSize size = QSize());

public slots:
    // Start and Duration as the fields hold them (a negative length runs to
    // the end): moves the markers.
    void setRange(qint64 start, qint64 length);

signals:
    // "Use this range": the markers as Start and Duration (-1 when the right
    // marker stands at the end of the recording).
    void rangeChosen(qint64 start, qint64 length);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();
    void redraw();
    void placeMarkers();
    // True when a caption moved.
    bool placeMarkerLabels(int left);
    void moveMarker(int which, qint64 second);
    int markerNear(int x) const;
    void useRange();
    void askSaveImage();
    qint64 snap(double seconds) const;

    QString fileName_;
    vorun::Overview overview_;
    RecordingPlot *plot_ = nullptr;
    QwtPlotMarker *markers_[2] = {nullptr, nullptr};
    QwtPlotZoneItem *zone_ = nullptr;
    QLabel *rangeLabel_ = nullptr;
    QLabel *hintLabel_ = nullptr;
    QPushButton *useButton_ = nullptr;
    QComboBox *sizeBox_ = nullptr;
    QPushButton *saveButton_ = nullptr;
    FiguresPanel *figures_ = nullptr;

    qint64 marks_[2] = {0, 0};
    qint64 endLimit_ = 0;
    double fullEnd_ = 1.0;
    double t0_ = 0.0;
    double t1_ = 1.0;

    // Mouse state on the canvas.
    int dragging_ = -1; // marker being dragged, or -1
    bool panning_ = false;
    int pressX_ = 0;
    double pressT0_ = 0.0;
    bool readFailed_ = false;
    bool stale_ = false;
};
