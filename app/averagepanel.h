#pragma once
// The window's averaging controls, shown under the range: "Average over [T] s",
// "With minimum and maximum" (only while averaging is on) and "Fit into one
// sheet", whose work the window does on fitRequested().

#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

class AveragePanel : public QWidget
{
    Q_OBJECT

public:
    explicit AveragePanel(QWidget *parent = nullptr);

    // seconds 0 turns averaging off and leaves the field's seconds as they
    // are, for the next time it is turned on.
    void setAverage(double seconds, bool minMax);
    // 0 while averaging is off.
    double seconds() const;
    bool minMax() const;
    void setFitEnabled(bool on);
    // Puts the panel's fields into the tab chain between two widgets.
    void chainTabs(QWidget *before, QWidget *after);

signals:
    void fitRequested();
    // Any of the averaging options changed.
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyTexts();
    void enableParts();

    QCheckBox *average_;
    QDoubleSpinBox *seconds_;
    QLabel *unit_;
    QCheckBox *minMax_;
    QPushButton *fit_;
};
