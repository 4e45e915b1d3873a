#pragma once
// Shared helpers for driving the main window without a user: finding its
// widgets, writing recordings, and answering the dialogs it opens.

#include "app/mainwindow.h"
#include "settings/settings.h"
#include "tests/support/recordingbuilder.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>

template <class W>
W *child(MainWindow &w, const char *name)
{
    W *found = w.findChild<W *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

inline QString statusOf(MainWindow &w) { return child<QLabel>(w, "labelStatus")->text(); }

// The visible progress dialogs (the conversion dialogs have no parent, the
// saving dialog is the window's child).
inline QList<QProgressDialog *> visibleProgressDialogs()
{
    QList<QProgressDialog *> found;
    const QList<QWidget *> all = QApplication::allWidgets();
    for (QWidget *w : all) {
        if (auto *d = qobject_cast<QProgressDialog *>(w)) {
            if (d->isVisible())
                found << d;
        }
    }
    return found;
}

inline void pressCancel(QProgressDialog *d)
{
    if (QPushButton *b = d->findChild<QPushButton *>())
        b->click();
}

// Esc typed into the dialog, as a user does: through the key events and the
// shortcuts of the active window.
// Esc typed where the keys go: the dialog must have taken the focus itself.
inline void typeEscape(QWidget *d)
{
    QVERIFY2(QTest::qWaitForWindowActive(d->window(), 1000), qPrintable(d->windowTitle()));
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d, Qt::Key_Escape);
}

// Calls `watch` for every visible progress dialog each time events are
// processed (the conversion does that when it shows its dialog and every
// 1000 records), for as long as the object lives.
class DialogWatcher
{
public:
    explicit DialogWatcher(std::function<void(QProgressDialog *)> watch)
    {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [watch] {
            const QList<QProgressDialog *> dialogs = visibleProgressDialogs();
            for (QProgressDialog *d : dialogs)
                watch(d);
        });
        timer.start();
    }

private:
    QTimer timer;
};

// Dialogs of finished runs are deleted later; tests run without an event
// loop, so collect them between cases.
inline void flushDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every window writes its options at exit and the next one reads them back;
// each case starts from a first start instead.
inline void forgetSettings()
{
    QFile::remove(Settings::localDataPath(QCoreApplication::applicationName() + QLatin1String(".ini")));
}

// A three-channel recording of n records from t = 0 at 10 kHz.
inline bool writeRamp(const QString &path, qint64 n)
{
    return RecordingBuilder().startTime(1644580800000).ramp(n).writeTo(path);
}
