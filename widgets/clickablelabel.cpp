#include "widgets/clickablelabel.h"

#include <QMouseEvent>

ClickableLabel::ClickableLabel(QWidget *parent, Qt::WindowFlags f)
    : QLabel(parent, f)
{
}

ClickableLabel::~ClickableLabel() = default;

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The label's own handling first: it activates a link under the pointer.
    QLabel::mouseReleaseEvent(event);
    // A copy, so that a receiver changing the text it gets leaves the label
    // alone. Button and position do not matter.
    QString text = this->text();
    emit clicked(text);
    // Taken here, whatever the label's own handling said, so that the
    // release does not travel on to the window.
    event->accept();
}

void ClickableLabel::enterEvent(QEvent *event)
{
    if (text().contains(QLatin1String("color='green'")))
        setCursor(Qt::PointingHandCursor);
    QWidget::enterEvent(event);
}

void ClickableLabel::leaveEvent(QEvent *event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::leaveEvent(event);
}
