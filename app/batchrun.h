#pragma once
// The window's batch: the recordings of a folder as the core's run plan lists
// them, converted one after another by the window's conversion, and what it
// reports afterwards (the status line's count, the Details list).

#include "export/plan.h"

#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QDialog;
class QWidget;

class BatchRun
{
public:
    enum class Outcome { Written, Canceled, Failed };
    struct FileResult {
        Outcome outcome = Outcome::Failed;
        QString failure;       // the message of a failure
        QString note;          // written, with what the user should know (conversionNotes)
        bool stopBatch = false; // the user stopped the batch during this file
    };
    // Converts one file of the plan; `index` counts from 1 of `count`.
    using Convert = std::function<FileResult(const vorun::PlannedFile &file, int index, int count)>;

    // Plans the batch over the recordings of `folder`; outputs go into
    // `outputFolder`, or beside each recording when it is empty.
    void plan(const QString &folder, const Attributes &options, const QString &outputFolder);
    bool isEmpty() const { return run_.files.empty(); }

    // Converts the files in name order. A file whose output an earlier one
    // of the batch wrote is refused, unconverted, as a failure. Ends early
    // when a file's Stop batch was pressed or `stop` says so before a file.
    void run(const Convert &convert, const std::function<bool()> &stop);

    // The status line's count ("Converted 2 of 3 recordings; 1 failed; 1
    // with notes"), translated; red when any file failed.
    QString summaryText() const;
    bool anyFailed() const;
    bool hasTrouble() const { return !trouble_.isEmpty(); }
    // Where the outputs went: the status line's folder.
    QString outputFolder() const { return outputFolder_; }

    // The Details window: each file that failed or was cancelled, with its
    // message, and each written one with a note (its walk cut short, a cut
    // last record, the sheet limit).
    void showDetails(QWidget *parent);

private:
    struct Trouble {
        QString file;
        QString message; // empty: cancelled
        bool written = false; // a note on a written file, not a failure
    };
    vorun::RunPlan run_;
    QString outputFolder_;
    int written_ = 0;
    QVector<Trouble> trouble_;
    QPointer<QDialog> details_;
};
