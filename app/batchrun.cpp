/*
 * Runs a folder's recordings through the window's converter one at a time and turns the results
 * into a status line and a Details list. plan() fixes the file list and clears the old results,
 * run() walks that list and records each outcome, and the report methods read what these two left
 * behind. Each run() needs a fresh plan() before it, or its counts would add to the previous ones.
 */
#include "app/batchrun.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QVBoxLayout>

// The texts are the window's, in its context "MainWindow".

void BatchRun::plan(const QString &folder, const Attributes &options, const QString &outputFolder)
{
    vorun::PlanRequest request;
    request.paths = QStringList{folder};
    request.options = options;
    request.outputDir = outputFolder;
    run_ = vorun::planRun(request);
    written_ = 0;
    trouble_.clear();
    // For the report: with no output folder given, the batch's own folder is the one to show.
    outputFolder_ = outputFolder.isEmpty() ? QFileInfo(folder).absoluteFilePath() : outputFolder;
}

void BatchRun::run(const Convert &convert, const std::function<bool()> &stop)
{
    // One flag per planned file, at the same index, set once the file is written, so that
    // refuseIfTaken() doesn't count an output whose conversion failed.
    std::vector<bool> written(run_.files.size(), false);
    const int count = int(run_.files.size());
    for (std::size_t i = 0; i < run_.files.size() && !(stop && stop()); ++i) {
        const vorun::PlannedFile &file = run_.files[i];
        const QString name = QFileInfo(file.recording).fileName();
        if (run_.refuseIfTaken(i, written)) {
            // The status line shows the output folder; the name is enough.
            const QString output = QFileInfo(file.output).fileName();
            trouble_ << Trouble{name, QCoreApplication::translate(
                                          "MainWindow", "%1 was already written from another recording in this run")
                                          .arg(output)};
            continue;
        }
        const FileResult r = convert(file, int(i) + 1, count);
        if (r.outcome == Outcome::Written) {
            written[i] = true;
            ++written_;
            if (!r.note.isEmpty())
                trouble_ << Trouble{name, r.note, true};
        } else {
            // An empty message is what marks a cancelled file, so a failure has to bring its text
            // or it is counted as cancelled.
            trouble_ << Trouble{name, r.outcome == Outcome::Canceled ? QString() : r.failure};
        }
        // Checked after the outcome is stored, so that the file during which the user stopped is
        // still counted.
        if (r.stopBatch)
            break;
    }
}

bool BatchRun::anyFailed() const
{
    for (const Trouble &t : trouble_)
        if (!t.message.isEmpty() && !t.written)
            return true;
    return false;
}

QString BatchRun::summaryText() const
{
    const int total = int(run_.files.size());
    int failed = 0, canceled = 0, noted = 0;
    for (const Trouble &t : trouble_) {
        noted += t.written ? 1 : 0;
        failed += t.message.isEmpty() || t.written ? 0 : 1;
        canceled += t.message.isEmpty() ? 1 : 0;
    }
    QString text = total == 1
        ? QCoreApplication::translate("MainWindow", "Converted %1 of %n recording", nullptr, total)
        : QCoreApplication::translate("MainWindow", "Converted %1 of %n recordings", nullptr, total);
    text = text.arg(written_);
    QStringList parts;
    if (failed)
        parts << QCoreApplication::translate("MainWindow", "%n failed", nullptr, failed);
    if (canceled)
        parts << QCoreApplication::translate("MainWindow", "%n canceled", nullptr, canceled);
    if (!parts.isEmpty())
        text += QLatin1String("; ") + parts.join(QLatin1String(", "));
    if (noted)
        text += QLatin1String("; ") + QCoreApplication::translate("MainWindow", "%n with notes", nullptr, noted);
    // Files with notes are in trouble_ and in written_ as well, so they are taken out once. With 5
    // files, 2 written (one with a note), 1 failed and 1 cancelled, trouble_ holds 3 and 5 - 2 -
    // (3 - 1) leaves 1 not started.
    const int notStarted = total - written_ - (trouble_.size() - noted);
    if (notStarted > 0)
        text += QLatin1String("; ") + QCoreApplication::translate("MainWindow", "%n not started", nullptr, notStarted);
    return text;
}

void BatchRun::showDetails(QWidget *parent)
{
    // The pointer clears itself when the dialog is closed and deleted, so this removes a window
    // still open with its old list.
    delete details_;
    auto *dialog = new QDialog(parent);
    details_ = dialog;
    dialog->setObjectName(QStringLiteral("batchDetails"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QCoreApplication::translate("MainWindow", "Details"));
    auto *list = new QPlainTextEdit(dialog);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    QStringList lines;
    for (const Trouble &t : trouble_)
        lines << t.file + QLatin1String(": ")
                + (t.message.isEmpty() ? QCoreApplication::translate("MainWindow", "Canceled.") : t.message);
    list->setPlainText(lines.join(QLatin1Char('\n')));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog->resize(480, 240);
    dialog->show();
    dialog->activateWindow(); // Esc closes it
}
