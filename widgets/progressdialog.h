#pragma once
// A progress dialog that can carry buttons beside its Cancel button (a batch
// adds "Stop batch"). The toolkit's dialog places its one button itself; the
// extra ones are placed to its left, and the dialog is made wide enough for
// all of them.

#include <QList>
#include <QProgressDialog>

class QPushButton;

class ProgressDialog : public QProgressDialog
{
    Q_OBJECT

public:
    ProgressDialog(const QString &label, const QString &cancelText, QWidget *parent = nullptr);
    ~ProgressDialog() override;

    // A button left of the others; the dialog owns it.
    QPushButton *addButton(const QString &text);

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeButtons();

    QPushButton *cancel_ = nullptr;
    QList<QPushButton *> extra_;
};
