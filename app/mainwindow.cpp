#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "export/outputname.h"
#include "recording/folder.h"
#include "recording/format.h"
#include "recording/summary.h"
#include "app/previewwindow.h"
#include "app/swapfile.h"
#include "settings/languages.h"
#include "settings/persistence.h"
#include "res/resources.h"
#include "settings/settingsdialog.h"
#include "widgets/lengthvalidator.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QIntValidator>
#include <QMimeData>
#include <QProgressDialog>
#include <QRegExpValidator>
#include <QUrl>

#include <limits>

QPointer<QProgressDialog> MainWindow::progressDialog;

namespace {

const char kGreenMark[] = "<font color='green'>";

int clampToInt(qint64 v)
{
    return int(qBound<qint64>(std::numeric_limits<int>::min(), v, std::numeric_limits<int>::max()));
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    vorun::initResources();
    ui->setupUi(this);
    setWindowTitle(windowTitle() + QLatin1String(" v." VORUN_VERSION));
    ui->toolButtonSettings->setIcon(QIcon(QStringLiteral(":/res/settings.png")));

    fileChooser = [](QWidget *parentWidget, const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileName(parentWidget, caption, folder, filter);
    };
    folderChooser = [](const QString &startFolder) {
        QFileDialog dialog;
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setNameFilter(QStringLiteral("*.vorun"));
        dialog.setDirectory(startFolder);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // The folder being shown, even when a sub-folder is highlighted.
        return dialog.directory().absolutePath();
    };
    folderOpener = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    quitAction = [] { QCoreApplication::quit(); };

    connect(ui->toolButtonSettings, &QToolButton::clicked, this, &MainWindow::on_settings);
    connect(ui->toolButton, &QToolButton::clicked, this, &MainWindow::chooseFile);
    connect(ui->lineEditName, &QLineEdit::textChanged, this, &MainWindow::refreshSummary);
    connect(ui->toolButtonPreview, &QToolButton::clicked, this, &MainWindow::openPreview);
    connect(ui->lineEditStart, &QLineEdit::textChanged, this, &MainWindow::syncPreviewRange);
    connect(ui->lineEditLength, &QLineEdit::textChanged, this, &MainWindow::syncPreviewRange);
    connect(ui->radioButtonXlsx, &QRadioButton::toggled, this, &MainWindow::xlsxToggled);
    connect(ui->radioButtonCsv, &QRadioButton::toggled, this, &MainWindow::csvToggled);
    connect(ui->pushButtonStart, &QPushButton::clicked, this, &MainWindow::on_start);
    connect(ui->pushButtonBatch, &QPushButton::clicked, this, &MainWindow::on_batch);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &MainWindow::requestQuit);

    ui->textEditInfo->setEnabled(false);
    ui->lineEditSeparator->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[^A-Za-z0-9]{1}"), Qt::CaseSensitive), this));
    ui->pushButtonStart->setEnabled(false);
    // Owned by the window, so that it goes with it.
    ui->lineEditLength->setValidator(new LengthValidator(-1, int(vorun::kMaxRangeSeconds), this));
    connect(ui->labelStatus, &ClickableLabel::clicked, this, &MainWindow::openOutputFolder);

    restore();
    ui->radioButtonTimeAbsolute->setEnabled(false);
    ui->radioButtonTimeRelative->setChecked(true);
    loadLanguage(QString::fromLatin1(languageCodes[languageIndex]));

    // A file dropped anywhere on the window: the window takes drops that no
    // child wants, and the children that take drops (the line edits) hand
    // file drops to it instead of inserting the URL as text.
    setAcceptDrops(true);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (w->acceptDrops())
            w->installEventFilter(this);
    }
}

MainWindow::~MainWindow()
{
    backup();
    delete ui;
}

// ---------------------------------------------------------------------------
// Settings and languages

void MainWindow::restore()
{
    vorun::readMainGroup(settings, attributes, languageIndex);
    applyRestored();
}

void MainWindow::applyRestored()
{
    ui->radioButtonXlsx->setChecked(attributes.xlsx);
    ui->radioButtonCsv->setChecked(!attributes.xlsx);
    ui->checkBoxCellNames->setChecked(attributes.addCellNames);
    ui->checkBoxAddHeader->setChecked(attributes.addHeader);
    ui->lineEditLength->setText(QString::number(attributes.convertLength));
    ui->spinBoxMaxSheets->setValue(attributes.maxSheets);
    ui->lineEditSeparator->setText(vorun::separatorText(attributes.separator));
    ui->spinBoxSheetSize->setValue(attributes.sheetSize);
    ui->lineEditStart->setText(QString::number(attributes.startSec));
    ui->radioButtonTimeRelative->setChecked(attributes.relativeTime);
}

void MainWindow::backup()
{
    SwapFileInfo none;
    fillAttributes(none);
    vorun::writeMainGroup(settings, attributes, languageIndex);
}

void MainWindow::loadLanguage(const QString &code)
{
    // A code without a file (English, or a missing file) leaves the
    // translator empty and the source texts show.
    vorun::loadProgramTranslation(translator, code, QCoreApplication::applicationDirPath());
    vorun::loadToolkitTranslation(qtTranslator, code);
    QCoreApplication::installTranslator(&qtTranslator);
    QCoreApplication::installTranslator(&translator);
    applyTexts();
}

void MainWindow::chooseLanguage(int index)
{
    if (index < 0 || index >= languageCount)
        return;
    languageIndex = index;
    loadLanguage(QString::fromLatin1(languageCodes[index]));
}

void MainWindow::on_settings()
{
    SettingsDialog dialog(this);
    dialog.setLanguages(vorun::languageNameList(), languageIndex);
    // Connected only now, so that filling the list loads nothing.
    connect(&dialog, &SettingsDialog::languageChanged, this, &MainWindow::chooseLanguage);
    if (dialog.exec() == QDialog::Accepted)
        qDebug() << "MainWindow::on_settings()";
}

// ---------------------------------------------------------------------------

void MainWindow::applyTexts()
{
    ui->retranslateUi(this);
    setWindowTitle(windowTitle() + QLatin1String(" v." VORUN_VERSION));
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        applyTexts();
}

void MainWindow::chooseFile()
{
    const QString fileName = fileChooser(this, tr("Select file"), attributes.path, QStringLiteral("*.vorun"));
    if (fileName.isEmpty())
        return;
    useRecording(fileName);
}

void MainWindow::useRecording(const QString &fileName)
{
    attributes.path = QFileInfo(fileName).absolutePath();
    ui->lineEditName->setText(fileName);
    // The text may not have changed, so the summary is read here as well.
    refreshSummary(fileName);
}

void MainWindow::refreshSummary(const QString &fileName)
{
    SwapFile swapFile;
    QString name = fileName;
    SwapFileInfo info = swapFile.swapFileInfo(name);
    fillAttributes(info);
    fillFileInfo(info);
    ui->toolButtonPreview->setEnabled(info.valid);
    // A preview of another recording would hand back a range for that one.
    if (preview && preview->fileName() != fileName)
        delete preview;
}

void MainWindow::openPreview()
{
    const QString fileName = ui->lineEditName->text();
    if (!preview || preview->fileName() != fileName) {
        delete preview;
        auto *window = new PreviewWindow(fileName, this);
        const vorun::PassResult result = window->load(this);
        if (!result.ok) {
            delete window;
            if (!result.canceled) {
                on_swapFileError(result.code);
                showFailure();
            }
            return;
        }
        connect(window, &PreviewWindow::rangeChosen, this, [this](qint64 start, qint64 length) {
            ui->lineEditStart->setText(QString::number(start));
            ui->lineEditLength->setText(QString::number(length));
        });
        preview = window;
    }
    syncPreviewRange();
    preview->show();
    preview->raise();
    preview->activateWindow();
}

void MainWindow::syncPreviewRange()
{
    if (!preview)
        return;
    // As a conversion reads the fields; an empty Duration runs to the end.
    const QString length = ui->lineEditLength->text().trimmed();
    preview->setRange(ui->lineEditStart->text().toLongLong(), length.isEmpty() ? -1 : length.toLongLong());
}

void MainWindow::xlsxToggled(bool checked)
{
    ui->lineEditSeparator->setEnabled(!checked);
    ui->checkBoxAddHeader->setEnabled(!checked);
    ui->labelSeparator->setEnabled(!checked);
    ui->labelMaxSheets->setEnabled(checked);
    ui->labelSheetSize->setEnabled(checked);
    ui->checkBoxCellNames->setEnabled(checked);
    ui->spinBoxMaxSheets->setEnabled(checked);
    ui->spinBoxSheetSize->setEnabled(checked);
}

void MainWindow::csvToggled(bool checked)
{
    xlsxToggled(!checked);
}

void MainWindow::fillAttributes(SwapFileInfo &info)
{
    attributes.xlsx = ui->radioButtonXlsx->isChecked();
    attributes.addCellNames = ui->checkBoxCellNames->isChecked();
    attributes.addHeader = ui->checkBoxAddHeader->isChecked();
    attributes.convertLength = ui->lineEditLength->text().toInt();
    attributes.maxSheets = ui->spinBoxMaxSheets->value();
    const QByteArray separator = ui->lineEditSeparator->text().trimmed().toLatin1();
    attributes.separator = separator.isEmpty() ? '\0' : separator.at(0);
    attributes.sheetSize = ui->spinBoxSheetSize->value();
    attributes.startSec = ui->lineEditStart->text().toInt();
    attributes.relativeTime = ui->radioButtonTimeRelative->isChecked();
    vorun::applySummary(attributes, info);
}

void MainWindow::fillFileInfo(SwapFileInfo &info)
{
    const QString text = vorun::summaryText(info);
    if (info.valid) {
        if (!busy)
            ui->pushButtonStart->setEnabled(true);
        setStatus(QString());
        const int top = clampToInt(vorun::wholeSeconds(info.duration));
        delete ui->lineEditStart->validator();
        ui->lineEditStart->setValidator(new QIntValidator(0, top, this));
        if (ui->lineEditStart->text().toLongLong() > info.duration)
            ui->lineEditStart->setText(QString::number(top));
    }
    ui->textEditInfo->setPlainText(text);
    if (!info.valid || info.version < 2) {
        ui->radioButtonTimeAbsolute->setEnabled(false);
        ui->radioButtonTimeRelative->setChecked(true);
    } else {
        ui->radioButtonTimeAbsolute->setEnabled(true);
    }
}

// ---------------------------------------------------------------------------
// Conversion driver

void MainWindow::setStatus(const QString &richText)
{
    ui->labelStatus->setText(richText);
}

void MainWindow::on_start()
{
    if (busy)
        return;
    setStatus(QString());
    QString fileName = ui->lineEditName->text();
    if (QFile::exists(fileName)) {
        QString message = tr("Converting...");
        startConversion(fileName, message);
    } else {
        setStatus(QStringLiteral("<font color='red'>%1</font>").arg(tr("Wrong file name.")));
    }
}

void MainWindow::on_swapFileError(int code)
{
    errorCode = code;
}

QString MainWindow::errorString()
{
    return tr(vorun::errorText(errorCode));
}

void MainWindow::setBusy(bool on)
{
    busy = on;
    ui->pushButtonBatch->setEnabled(!on);
    ui->toolButton->setEnabled(!on);
    ui->toolButtonSettings->setEnabled(!on);
    if (on)
        ui->pushButtonStart->setEnabled(false);
}

bool MainWindow::startConversion(QString &fileName, QString &message)
{
    // One run at a time: the saving dialog is shared and the window's
    // controls feed the run.
    if (converting)
        return false;
    converting = true;
    const bool single = !inBatch;
    if (single)
        setBusy(true);

    errorCode = 0;
    SwapFile swapFile;
    swapFile.progressLabel = message;
    connect(&swapFile, &SwapFile::swapFileError, this, &MainWindow::on_swapFileError);
    reader = &swapFile;
    SwapFileInfo info = swapFile.swapFileInfo(fileName);
    fillAttributes(info);

    const QString output = vorun::outputPathFor(fileName, attributes.xlsx);
    // The writer gets its own copy: a summary refresh while the run
    // processes events must not change the options under it.
    Attributes options = attributes;
    connect(&swapFile, &SwapFile::savingStarted, this, &MainWindow::showSaving);
    savingClock.start();
    const bool ok = swapFile.convert(fileName, output, options, &MainWindow::setProgress);
    endSaving();
    if (ok)
        showWritten(output);
    else if (swapFile.canceled)
        showCanceled();
    else
        showFailure();

    reader = nullptr;
    converting = false;
    if (single) {
        setBusy(false);
        ui->pushButtonStart->setEnabled(true);
        if (quitPending)
            quitAction();
    }
    return ok;
}

void MainWindow::showFailure()
{
    setStatus(QStringLiteral("<font color='red'>%1 %2</font>").arg(tr("Oops! Something went wrong."), errorString()));
}

void MainWindow::showWritten(const QString &output)
{
    // Escaped, so that a path holding '<' or '&' reads as it is.
    setStatus(QStringLiteral("<font color='green'>%1</font>").arg(output.toHtmlEscaped()));
}

void MainWindow::showCanceled()
{
    setStatus(QStringLiteral("<font color='%1'>%2</font>").arg(QStringLiteral("blue"), tr("Canceled.")));
}

void MainWindow::showSaving()
{
    qDebug() << "Saving...";
    savingSince = savingClock.elapsed();
    delete progressDialog;
    progressDialog = new QProgressDialog(tr("Saving..."), tr("Cancel"), 0, 100, this);
    // The save cannot be interrupted; its outcome replaces this status.
    connect(progressDialog, &QProgressDialog::canceled, this, &MainWindow::showCanceled);
    progressDialog->setWindowModality(Qt::WindowModal);
    progressDialog->show();
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void MainWindow::endSaving()
{
    if (savingSince < 0)
        return;
    if (progressDialog)
        progressDialog->hide();
    QApplication::restoreOverrideCursor();
    const qint64 end = savingClock.elapsed();
    qDebug() << "---";
    qDebug() << "conversion, ms:" << savingSince << "saving, ms:" << end - savingSince << "total, ms:" << end;
    qDebug() << "Well done!";
    savingSince = -1;
}

void MainWindow::setProgress(double f)
{
    qDebug() << "MainWindow::setProgress" << !progressDialog.isNull() << f;
    if (progressDialog) {
        progressDialog->setValue(int(f * 100.0));
        progressDialog->repaint();
        QCoreApplication::processEvents();
    }
}

// ---------------------------------------------------------------------------
// Batch conversion

void MainWindow::on_batch()
{
    if (busy)
        return;
    const QString folder = folderChooser(attributes.path);
    if (folder.isEmpty())
        return;
    attributes.path = QDir(folder).absolutePath();

    const QStringList files = vorun::recordingsInFolder(attributes.path);
    if (files.isEmpty())
        return;

    setBusy(true);
    inBatch = true;
    const int n = files.size();
    for (int i = 0; i < n && !quitPending; ++i) {
        QString fileName = files.at(i);
        QString label = tr("Converting") + QStringLiteral(" %1/%2 ...").arg(i + 1).arg(n);
        startConversion(fileName, label);
    }
    inBatch = false;
    setBusy(false);
    ui->pushButtonStart->setEnabled(true);
    if (quitPending)
        quitAction();
}

// ---------------------------------------------------------------------------
// Status line, quitting, drops

void MainWindow::openOutputFolder(QString &text)
{
    const int at = text.indexOf(QLatin1String(kGreenMark));
    if (at < 0)
        return;
    QString path = text.mid(at).trimmed();
    path.remove(QLatin1String(kGreenMark));
    path.remove(QLatin1String("</font>"));
    // The path went in escaped (showWritten); undo it, '&' last.
    path.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
    folderOpener(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

void MainWindow::requestQuit()
{
    if (!busy) {
        quitAction();
        return;
    }
    // Stop the running pass first, as its Cancel button would; the run (or
    // the batch) then ends and quits.
    quitPending = true;
    if (reader)
        reader->canceled = true;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (busy) {
        event->ignore();
        requestQuit();
        return;
    }
    QMainWindow::closeEvent(event);
}

QString MainWindow::droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    const QList<QUrl> urls = mime->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return QString();
    const QString path = urls.first().toLocalFile();
    return QFileInfo(path).isDir() ? QString() : path;
}

bool MainWindow::handleDrag(QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (!e->mimeData()->hasUrls())
            return false;
        if (!busy && !droppedFile(e->mimeData()).isEmpty())
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        if (!e->mimeData()->hasUrls())
            return false;
        const QString path = droppedFile(e->mimeData());
        if (busy || path.isEmpty()) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        useRecording(path);
        return true;
    }
    default:
        return false;
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (handleDrag(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!handleDrag(event))
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!handleDrag(event))
        QMainWindow::dragMoveEvent(event);
}

void MainWindow::dropEvent(QDropEvent *event)
{
    if (!handleDrag(event))
        QMainWindow::dropEvent(event);
}
