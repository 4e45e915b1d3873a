#include "widgets/tint.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace {

const QColor kRefused(0xff, 0xd6, 0xd6);

// A palette that sets one role and leaves every other to the parent's.
void setRole(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette own;
    if (color.isValid())
        own.setColor(role, color);
    widget->setPalette(own);
}

} // namespace

namespace tint {

void setTextColor(QWidget *widget, const QColor &color)
{
    setRole(widget, QPalette::WindowText, color);
}

QColor textColor(const QWidget *widget)
{
    return widget->palette().color(QPalette::WindowText);
}

void setRefused(QWidget *field, bool refused)
{
    setRole(field, QPalette::Base, refused ? kRefused : QColor());
}

bool isRefused(const QWidget *field)
{
    return field->palette().color(QPalette::Base) == kRefused;
}

} // namespace tint
