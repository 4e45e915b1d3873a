#pragma once
// Colours that mark a widget's state (a refused field, a red or amber line),
// set through its palette. A style sheet colours it too, but the toolkit then
// resolves the widget's font anew, the application's rather than the
// window's smaller one, and clearing the sheet leaves that font in place.

class QColor;
class QWidget;

namespace tint {

// The widget's text in color; an invalid color gives it its parent's again.
void setTextColor(QWidget *widget, const QColor &color);
QColor textColor(const QWidget *widget);

// A field's background marked as refused, or its own again.
void setRefused(QWidget *field, bool refused);
bool isRefused(const QWidget *field);

} // namespace tint
