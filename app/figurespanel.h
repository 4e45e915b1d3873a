#pragma once
// The figures of the preview's range, in a panel under its plot: per
// channel the count, minimum, maximum, mean, RMS, SD and (channel 0) the
// charge, as vorun-convert --stats gives them. The minimum and maximum show
// at once from the overview's pyramid; the exact figures come from a pass
// over the range on a worker thread, started a moment after the range last
// moved (a drag moves it often) and restarted whenever it moves again; "…"
// stands in each figure while it runs.

#include "recording/overview.h"

#include <QString>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class QGridLayout;
class QLabel;

namespace vorun {
struct StatsResult;
}

class FiguresPanel : public QWidget
{
    Q_OBJECT

public:
    // The columns of a channel's row.
    enum Column { Values, Minimum, Maximum, Mean, Rms, Sd, Charge, Columns };

    explicit FiguresPanel(QWidget *parent = nullptr);
    ~FiguresPanel() override;

    // The recording and its built overview (the caller's; it outlives the
    // panel's use of it). Clears the figures.
    void setRecording(const QString &path, const vorun::Overview *overview);

    // The range as a conversion takes it: from `start` seconds, `length`
    // seconds long (negative: to the end).
    void setRange(qint64 start, qint64 length);

    // A figure as shown: row in channel-list order.
    QString text(int row, Column column) const;
    // The exact figures of the current range are shown.
    bool isExact() const { return exact_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void applyTexts();
    void startPass();
    void stopPass();
    void showExact(quint64 generation, const vorun::StatsResult &r);
    QString number(double v) const;

    QString path_;
    const vorun::Overview *overview_ = nullptr;
    qint64 start_ = 0;
    qint64 length_ = -1;
    bool exact_ = false;

    QGridLayout *grid_ = nullptr;
    QLabel *title_ = nullptr;
    QVector<QLabel *> heads_;           // one per column
    QVector<QLabel *> names_;           // one per channel
    QVector<QVector<QLabel *>> cells_;  // [channel][column]

    QTimer delay_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    quint64 generation_ = 0;
};
