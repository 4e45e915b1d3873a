#include "widgets/statusline.h"

#include <QResizeEvent>
#include <QTextDocumentFragment>

StatusLine::StatusLine(QWidget *parent)
    : ClickableLabel(parent)
{
    // Ignored: the line's size hint never counts, so a long text cannot widen
    // the form; the layout gives it the form's width and the height its
    // wrapped text needs.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setTextFormat(Qt::RichText);
    setWordWrap(true);
}

StatusLine::~StatusLine() = default;

void StatusLine::showMessage(const QString &html)
{
    path_.clear();
    head_ = html;
    setToolTip(QString());
    setText(html);
}

void StatusLine::showPath(const QString &color, const QString &path, const QString &head, const QString &tail,
                          const QString &pathLink)
{
    color_ = color;
    path_ = path;
    head_ = head;
    tail_ = tail;
    link_ = pathLink;
    setToolTip(path);
    render();
}

void StatusLine::render()
{
    if (path_.isEmpty())
        return;
    if (!isVisible()) {
        // No width yet: the whole path, elided when the line is shown.
        setText(compose(path_.toHtmlEscaped()));
        return;
    }
    const QFontMetrics metrics(font());
    const QString tailText = QTextDocumentFragment::fromHtml(tail_).toPlainText();
    // A little to spare: the rich-text layout measures a shade wider than
    // the plain metrics.
    const int room = contentsRect().width() - 2 * margin() - indent() - metrics.horizontalAdvance(tailText)
        - metrics.averageCharWidth();
    const QString html = compose(metrics.elidedText(path_, Qt::ElideMiddle, qMax(room, 0)).toHtmlEscaped());
    if (html != text())
        setText(html);
}

QString StatusLine::compose(const QString &shownPath) const
{
    QString line = QStringLiteral("<font color='%1'>%2</font>").arg(color_, shownPath);
    if (!link_.isEmpty())
        line = QStringLiteral("<a href='%1' style='color:%2'>%3</a>").arg(link_, color_, shownPath);
    const QString head = head_.isEmpty() ? QString() : head_ + QLatin1String("<br>");
    return head + line + tail_;
}

QSize StatusLine::sizeHint() const
{
    QSize hint = ClickableLabel::sizeHint();
    if (width() > 0)
        hint.setHeight(qMax(hint.height(), heightForWidth(width())));
    return hint;
}

void StatusLine::showEvent(QShowEvent *event)
{
    ClickableLabel::showEvent(event);
    render();
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    ClickableLabel::resizeEvent(event);
    render();
}
