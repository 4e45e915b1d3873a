#include "widgets/progressdialog.h"

#include <QPushButton>
#include <QStyle>

ProgressDialog::ProgressDialog(const QString &label, const QString &cancelText, QWidget *parent)
    : QProgressDialog(parent)
{
    setLabelText(label);
    setRange(0, 100);
    // Our own button, so that the extra ones can be placed beside it. The
    // toolkit's dialog has made a button of its own, with an Esc shortcut
    // that setCancelButton does not take back: two Esc shortcuts are
    // ambiguous and neither fires. Dropping the first button removes its
    // shortcut, so that Esc cancels as the button does.
    setCancelButton(nullptr);
    cancel_ = new QPushButton(cancelText, this);
    setCancelButton(cancel_);
}

ProgressDialog::~ProgressDialog() = default;

QPushButton *ProgressDialog::addButton(const QString &text)
{
    auto *b = new QPushButton(text, this);
    extra_ << b;
    resize(size().expandedTo(sizeHint()));
    placeButtons();
    return b;
}

QSize ProgressDialog::sizeHint() const
{
    QSize hint = QProgressDialog::sizeHint();
    if (extra_.isEmpty())
        return hint;
    const int spacing = style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing);
    const int margin = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    // Margins on both sides, and as much again between the buttons and the
    // dialog's edges as between the buttons themselves.
    int width = 2 * (margin + qMax(spacing, 6)) + cancel_->sizeHint().width();
    for (const QPushButton *b : extra_)
        width += qMax(spacing, 6) + b->sizeHint().width();
    hint.setWidth(qMax(hint.width(), width));
    return hint;
}

void ProgressDialog::resizeEvent(QResizeEvent *event)
{
    QProgressDialog::resizeEvent(event);
    placeButtons();
}

void ProgressDialog::placeButtons()
{
    const int spacing = qMax(style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing), 6);
    int right = cancel_->geometry().left() - spacing;
    for (QPushButton *b : extra_) {
        const QSize s = b->sizeHint().expandedTo(QSize(0, cancel_->height()));
        b->setGeometry(right - s.width(), cancel_->geometry().top(), s.width(), s.height());
        right -= s.width() + spacing;
    }
}
