/*
 * Lays out the averaging controls in two rows and turns edits into signals. The widgets themselves
 * hold the state: setAverage() writes into them, and seconds() and minMax() read them back, so
 * there is no second copy to keep in step. The averaging check box governs the seconds field, its
 * unit and the extremes box through enableParts(); the fit button is switched separately by
 * setFitEnabled().
 */
#include "app/averagepanel.h"

#include "recording/format.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// One record at 10 kHz is the finest step that means anything.
constexpr int kDecimals = 4;
constexpr double kFinest = 0.0001;
// Ten records at 10 kHz: 0.001 s times 10000 records per second.
constexpr double kDefaultSeconds = 0.001;
}

AveragePanel::AveragePanel(QWidget *parent)
    : QWidget(parent)
    , average_(new QCheckBox(this))
    , seconds_(new QDoubleSpinBox(this))
    , unit_(new QLabel(this))
    , minMax_(new QCheckBox(this))
    , fit_(new QPushButton(this))
{
    average_->setObjectName(QStringLiteral("checkBoxAverage"));
    seconds_->setObjectName(QStringLiteral("spinBoxAverageSeconds"));
    minMax_->setObjectName(QStringLiteral("checkBoxMinMax"));
    fit_->setObjectName(QStringLiteral("pushButtonFitSheet"));
    // Decimals come before the range: the spin box rounds its bounds to the decimals in force, and
    // at its default of two, 0.0001 would become 0.
    seconds_->setDecimals(kDecimals);
    seconds_->setRange(kFinest, double(vorun::kMaxRangeSeconds));
    seconds_->setSingleStep(kFinest * 10);
    seconds_->setValue(kDefaultSeconds);

    // Two lines under the option groups: the averaging, then the extremes
    // and the fit. The field is as wide as the largest value it accepts
    // needs (the spin box's own hint measures its range), and no wider.
    seconds_->setMaximumWidth(seconds_->sizeHint().width());
    auto *first = new QHBoxLayout;
    first->setContentsMargins(0, 0, 0, 0);
    first->addWidget(average_);
    first->addWidget(seconds_);
    first->addWidget(unit_);
    first->addStretch();
    auto *second = new QHBoxLayout;
    second->setContentsMargins(0, 0, 0, 0);
    second->addWidget(minMax_);
    second->addStretch();
    second->addWidget(fit_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(first);
    column->addLayout(second);

    // Slots run in the order of connection, so the parts are already enabled or disabled when
    // changed() goes out.
    connect(average_, &QCheckBox::toggled, this, &AveragePanel::enableParts);
    connect(fit_, &QPushButton::clicked, this, &AveragePanel::fitRequested);
    connect(average_, &QCheckBox::toggled, this, &AveragePanel::changed);
    connect(minMax_, &QCheckBox::toggled, this, &AveragePanel::changed);
    connect(seconds_, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &AveragePanel::changed);
    applyTexts();
    // The box starts unchecked and has not toggled yet, so the first state is set by hand.
    enableParts();
}

void AveragePanel::setAverage(double seconds, bool minMax)
{
    // The value goes in before the check, so that a listener woken by the toggle already reads the
    // new seconds. The field rounds to four decimals: 0.00123 becomes 0.0012.
    if (seconds > 0)
        seconds_->setValue(seconds);
    average_->setChecked(seconds > 0);
    minMax_->setChecked(minMax);
}

double AveragePanel::seconds() const
{
    return average_->isChecked() ? seconds_->value() : 0.0;
}

// The box keeps its check while averaging is off, so the answer counts only together with a
// seconds() above 0.
bool AveragePanel::minMax() const
{
    return minMax_->isChecked();
}

void AveragePanel::chainTabs(QWidget *before, QWidget *after)
{
    QWidget::setTabOrder(before, average_);
    QWidget::setTabOrder(average_, seconds_);
    QWidget::setTabOrder(seconds_, minMax_);
    QWidget::setTabOrder(minMax_, fit_);
    QWidget::setTabOrder(fit_, after);
}

void AveragePanel::setFitEnabled(bool on)
{
    fit_->setEnabled(on);
}

void AveragePanel::enableParts()
{
    seconds_->setEnabled(average_->isChecked());
    unit_->setEnabled(average_->isChecked());
    minMax_->setEnabled(average_->isChecked());
}

void AveragePanel::applyTexts()
{
    average_->setText(tr("Average over"));
    unit_->setText(tr("s"));
    minMax_->setText(tr("With minimum and maximum"));
    fit_->setText(tr("Fit into one sheet"));
    fit_->setToolTip(tr("One sheet for the whole range: the sheet size becomes the range, and each row "
                        "averages the fewest records that keep the sheet within the row limit"));
}

void AveragePanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}
