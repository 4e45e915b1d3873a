#pragma once
// The plot of a recording, shared by the preview window and vorun-convert's
// --plot: its channels against time (the current on the left axis, the
// voltages on the right), drawn from the core's overview as the exact
// min/max envelope of each pixel column, or sample by sample when few
// enough records are in view; a legend on top. Saved as PNG, SVG or PDF
// through the atomic output.

#include "recording/format.h"
#include "recording/overview.h"

#include <QSize>
#include <QString>
#include <QVector>
#include <qwt_plot.h>

class EnvelopeCurve;
class TimeScaleDraw;

class RecordingPlot : public QwtPlot
{
    Q_OBJECT

public:
    explicit RecordingPlot(QWidget *parent = nullptr);
    ~RecordingPlot() override;

    // One curve per channel of the overview, which stays the caller's and
    // outlives the plot's use of it.
    void setOverview(const vorun::Overview *overview);

    // Draws [t0, t1) seconds on the canvas, an envelope column for each of
    // its pixel columns. False when the recording could not be read (it
    // shrank).
    bool showSpan(double t0, double t1);

    // The colour of channel number `channel` (0 is the current).
    static QColor channelColor(int channel);
    // Its caption in the legend: "#0, µA", "#1, V" (translated).
    static QString channelTitle(int channel);

    // "run.vorun — 2025-12-06 05:46:40 UTC": the title of an image of the
    // recording at `path` (the name alone without a start time).
    static QString imageTitle(const QString &path, const vorun::RecordingHeader &header);

    // Writes the span last shown into `path` (PNG, SVG or PDF by the
    // name's suffix, imageFormatOf) at `size` pixels, sizes at 96 dpi, its
    // curves drawn anew for the image's own pixel columns (the plot is
    // left with them: show the span again for the screen); the image takes
    // the path's place only when it is complete. Returns 0
    // or CantCreateOutputFile (also for another suffix), FailedToWrite or
    // CantSaveFile.
    vorun::ErrorCode saveImage(const QString &path, const QSize &size);

protected:
    void changeEvent(QEvent *event) override;

private:
    friend class ColumnRenderer;
    void applyTexts();
    bool drawCurves(double x0, double x1, bool replotAfter);

    const vorun::Overview *overview_ = nullptr;
    double t0_ = 0.0;
    double t1_ = 1.0;
    TimeScaleDraw *timeScale_ = nullptr;
    QVector<EnvelopeCurve *> curves_; // in channel-list order

    // Scratch of one drawing, kept so that redraws allocate nothing.
    QVector<qint64> bounds_;
    QVector<vorun::MinMax> envelope_;
    QVector<double> values_;
};
