/*
 * Shows per-channel figures for a time range in two stages: quick minimum and maximum from the
 * overview, then exact values from a worker thread. setRecording() builds the rows, setRange()
 * fills in what is known and starts the delay, and its timeout runs startPass(), whose result
 * comes back to showExact() through the event queue. generation_ ties a result to the range it was
 * asked for, and cancel_ is the one data member the worker reads while it runs.
 */
#include "app/figurespanel.h"

#include "export/stats.h"
#include "plot/recordingplot.h"
#include "widgets/tint.h"
#include "recording/attributes.h"
#include "recording/format.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>

namespace {

// The exact pass waits this long after the range last moved.
constexpr int kDelayMs = 120;

const QString kRunning = QStringLiteral("…");

// Lets the pass poll the panel's cancel flag. Relaxed order is enough, as the flag carries no
// other data and stopPass() joins the thread.
class FlagMonitor : public vorun::ConversionMonitor
{
public:
    explicit FlagMonitor(const std::atomic<bool> &flag) : flag_(flag) {}
    void progress(qint64, qint64) override {}
    bool canceled() override { return flag_.load(std::memory_order_relaxed); }

private:
    const std::atomic<bool> &flag_;
};

Attributes rangeOptions(qint64 start, qint64 length)
{
    Attributes a;
    a.startSec = start;
    a.convertLength = length;
    return a;
}

} // namespace

FiguresPanel::FiguresPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("figuresPanel"));
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(14);
    grid_->setVerticalSpacing(2);
    title_ = new QLabel(this);
    grid_->addWidget(title_, 0, 0);
    for (int c = 0; c < Columns; ++c) {
        auto *head = new QLabel(this);
        head->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid_->addWidget(head, 0, c + 1);
        heads_ << head;
    }
    delay_.setSingleShot(true);
    delay_.setInterval(kDelayMs);
    connect(&delay_, &QTimer::timeout, this, &FiguresPanel::startPass);
    applyTexts();
}

FiguresPanel::~FiguresPanel()
{
    // The worker uses this panel and its flag, and destroying a std::thread that is still joinable
    // ends the program, so it is joined first.
    stopPass();
}

// Blocks until the worker has noticed the flag and ended. The flag goes down only after the join;
// lowered earlier, the worker could miss it.
void FiguresPanel::stopPass()
{
    if (worker_.joinable()) {
        cancel_ = true;
        worker_.join();
    }
    cancel_ = false;
}

void FiguresPanel::setRecording(const QString &path, const vorun::Overview *overview)
{
    stopPass();
    delay_.stop();
    // stopPass() can't take back a result already in the event queue; the new number makes
    // showExact() drop it.
    ++generation_;
    path_ = path;
    overview_ = overview;
    rebuild();
}

void FiguresPanel::rebuild()
{
    for (QLabel *l : qAsConst(names_))
        delete l;
    for (const QVector<QLabel *> &row : qAsConst(cells_))
        qDeleteAll(row);
    names_.clear();
    cells_.clear();
    // Lets go of the widths showExact() kept for the previous recording's figures.
    for (QLabel *head : qAsConst(heads_))
        head->setMinimumWidth(0);
    const int channels = overview_ && overview_->isBuilt() ? overview_->channelCount() : 0;
    for (int k = 0; k < channels; ++k) {
        const int channel = overview_->channelList()[k];
        auto *name = new QLabel(this);
        tint::setTextColor(name, RecordingPlot::channelColor(channel));
        grid_->addWidget(name, k + 1, 0);
        names_ << name;
        QVector<QLabel *> row;
        for (int c = 0; c < Columns; ++c) {
            auto *cell = new QLabel(this);
            cell->setObjectName(QStringLiteral("figure_%1_%2").arg(k).arg(c));
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid_->addWidget(cell, k + 1, c + 1);
            row << cell;
        }
        cells_ << row;
    }
    applyTexts();
}

void FiguresPanel::applyTexts()
{
    title_->setText(tr("Range"));
    const char *const heads[Columns] = {QT_TR_NOOP("Values"), QT_TR_NOOP("Minimum"), QT_TR_NOOP("Maximum"),
                                        QT_TR_NOOP("Mean"),   QT_TR_NOOP("RMS"),     QT_TR_NOOP("SD"),
                                        QT_TR_NOOP("Charge, µC")};
    for (int c = 0; c < Columns; ++c)
        heads_[c]->setText(tr(heads[c]));
    // Names exist only with a built overview, so without a recording the loop never reaches
    // overview_.
    for (int k = 0; k < names_.size(); ++k)
        names_[k]->setText(RecordingPlot::channelTitle(overview_->channelList()[k]));
}

void FiguresPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The exact figures are kept only as text, so a new locale repeats the whole range, exact pass
    // included.
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
    else if (event->type() == QEvent::LocaleChange && overview_)
        setRange(start_, length_); // the numbers in the new locale's form
}

QString FiguresPanel::text(int row, Column column) const
{
    return row >= 0 && row < cells_.size() ? cells_[row][column]->text() : QString();
}

QString FiguresPanel::number(double v) const
{
    return locale().toString(v, 'g', QLocale::FloatingPointShortest);
}

void FiguresPanel::setRange(qint64 start, qint64 length)
{
    start_ = start;
    length_ = length;
    exact_ = false;
    // A pass still running is now out of date: startPass() cancels it later, and its result is
    // dropped by number.
    ++generation_;
    if (!overview_ || !overview_->isBuilt() || cells_.isEmpty())
        return;
    // The records a conversion of the range takes, by the span's rule.
    const vorun::Span span = overview_->span(start, length);
    const int channels = overview_->channelCount();
    QVector<vorun::MinMax> extremes(channels);
    bool known = false;
    if (span.valid() && span.recordCount > 0) {
        const qint64 first = overview_->firstRecordOf(span);
        // The end is capped at the overview's record count: from record 90, a span of 20 in an
        // overview of 100 gives 90 and 100.
        const qint64 bounds[2] = {first, qMin(overview_->recordCount(), first + span.recordCount)};
        known = overview_->envelope(bounds, 1, extremes.data());
    }
    // Charge stays blank for channels other than 0, and showExact() relies on that: when a pass
    // fails, it puts no dash into a blank cell.
    for (int k = 0; k < channels; ++k) {
        for (int c = 0; c < Columns; ++c)
            cells_[k][c]->setText(c == Charge && overview_->channelList()[k] != 0 ? QString() : kRunning);
        if (known && !extremes[k].empty()) {
            cells_[k][Minimum]->setText(number(extremes[k].min));
            cells_[k][Maximum]->setText(number(extremes[k].max));
        }
    }
    delay_.start();
}

void FiguresPanel::startPass()
{
    stopPass();
    // The thread works on copies, since the next range may change the panel's members while it
    // runs.
    const quint64 generation = generation_;
    const QString path = path_;
    const Attributes options = rangeOptions(start_, length_);
    worker_ = std::thread([this, generation, path, options] {
        FlagMonitor monitor(cancel_);
        const vorun::StatsResult r = vorun::statsOfRecording(path, options, &monitor);
        if (r.canceled)
            return;
        // Shown on the panel's thread, and only for the range it was asked
        // for: a later range has a later generation.
        QMetaObject::invokeMethod(this, [this, generation, r] { showExact(generation, r); }, Qt::QueuedConnection);
    });
}

void FiguresPanel::showExact(quint64 generation, const vorun::StatsResult &r)
{
    // This comes before the join: worker_ may by now be a later pass, and joining that would
    // freeze the window until it ended.
    if (generation != generation_)
        return;
    if (worker_.joinable())
        worker_.join();
    for (int k = 0; k < cells_.size(); ++k) {
        if (!r.ok || k >= r.channels.size()) {
            const QString why = r.ok ? QString()
                                     : QCoreApplication::translate("MainWindow", vorun::errorText(r.code));
            for (QLabel *cell : qAsConst(cells_[k])) {
                if (!cell->text().isEmpty())
                    cell->setText(QStringLiteral("—"));
                cell->setToolTip(why);
            }
            continue;
        }
        const vorun::ChannelStats &s = r.channels[k];
        QString values = locale().toString(s.count);
        if (s.nanCount)
            values += QStringLiteral(" ") + tr("(%1 NaN)").arg(locale().toString(s.nanCount));
        const QString none = QStringLiteral("—"); // no value to speak of
        cells_[k][Values]->setText(values);
        // Keep the enum's order from Minimum to Sd, since the index is c - Minimum: Rms is 4 and
        // takes figures[3], s.rms.
        const double figures[] = {s.min, s.max, s.mean, s.rms, s.sd};
        for (int c = Minimum; c <= Sd; ++c)
            cells_[k][c]->setText(s.count ? number(figures[c - Minimum]) : none);
        cells_[k][Charge]->setText(s.hasCharge ? (s.count ? number(s.chargeUc) : none) : QString());
        for (QLabel *cell : qAsConst(cells_[k]))
            cell->setToolTip(QString());
    }
    // The columns keep the width their figures took, so that "…" in the
    // next pass does not make the table jump.
    for (int c = 0; c < Columns; ++c) {
        // Starting from the present minimum, a column only grows until rebuild() resets it: 60
        // stays 60 when the next figures need 48.
        int width = heads_[c]->minimumWidth();
        for (const QVector<QLabel *> &row : qAsConst(cells_))
            width = qMax(width, row[c]->sizeHint().width());
        heads_[c]->setMinimumWidth(width);
    }
    exact_ = r.ok;
}
