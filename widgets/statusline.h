#pragma once
// The window's status line: a message that wraps at the line's width, or a
// path (with an optional message above it and links after it) that is
// elided in the middle to the width, the whole path as the tooltip. It never
// asks for more width than the form gives it, so no text can widen the
// window.

#include "widgets/clickablelabel.h"

class StatusLine : public ClickableLabel
{
    Q_OBJECT

public:
    explicit StatusLine(QWidget *parent = nullptr);
    ~StatusLine() override;

    // A rich-text message; empty clears the line.
    void showMessage(const QString &html);
    // `head` (rich text, may be empty) on a line of its own, then `path` in
    // `color`, elided in the middle to what the line leaves beside `tail`
    // (rich text, e.g. links). With `pathLink` the path is a link to it.
    void showPath(const QString &color, const QString &path, const QString &head = QString(),
                  const QString &tail = QString(), const QString &pathLink = QString());

    // The whole path of the line ("" for a message).
    QString path() const { return path_; }

    // As tall as the text wrapped at the line's width: the window's layout
    // gives its spare room below the form, not to the line.
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    QString compose(const QString &shownPath) const;

    QString color_, path_, head_, tail_, link_;
};
