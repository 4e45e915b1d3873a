#include "app/mainwindow.h"
#include "ui_mainwindow.h"

#include "app/averagepanel.h"
#include "export/averagesink.h"
#include "export/csvsink.h"
#include "export/datetimefield.h"
#include "export/estimate.h"
#include "export/fixedformat.h"
#include "export/plan.h"
#include "recording/channelchoice.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/span.h"
#include "recording/summary.h"
#include "app/previewwindow.h"
#include "app/recordingwatcher.h"
#include "app/swapfile.h"
#include "settings/languages.h"
#include "settings/persistence.h"
#include "res/resources.h"
#include "settings/settingsdialog.h"
#include "system/filename.h"
#include "widgets/lengthvalidator.h"
#include "widgets/progressdialog.h"
#include "widgets/separatorvalidator.h"
#include "widgets/statusline.h"
#include "widgets/tint.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QAbstractItemView>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QMimeData>
#include <QProgressDialog>
#include <QShortcut>
#include <QUrl>

#include <limits>

// The run's diagnostic lines (saving, progress, timings): off unless asked
// for, e.g. QT_LOGGING_RULES="vorun.window.debug=true".
Q_LOGGING_CATEGORY(lcWindow, "vorun.window", QtInfoMsg)

namespace {

// The Channels row's cells in a line: two lines hold every channel number.
constexpr int kChannelColumns = 4;
// The recordings of a folder named in the file field whose channels are read
// for the Channels row; past them the row shows every number.
constexpr int kFolderChannelsRead = 200;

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
        dialog.setWindowTitle(MainWindow::tr("Choose a folder of recordings"));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, false);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setNameFilter(QStringLiteral("*.vorun"));
        dialog.setDirectory(startFolder);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        // The folder the user chose: typed into the name field or
        // highlighted; the one on display only when nothing was.
        const QStringList chosen = dialog.selectedFiles();
        return chosen.isEmpty() ? dialog.directory().absolutePath() : chosen.first();
    };
    folderOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    quitAction = [] { QCoreApplication::quit(); };

    connect(ui->toolButtonSettings, &QToolButton::clicked, this, &MainWindow::on_settings);
    connect(ui->toolButton, &QToolButton::clicked, this, &MainWindow::chooseFile);
    watcher = new RecordingWatcher(this);
    connect(watcher, &RecordingWatcher::changed, this, &MainWindow::recordingChanged);
    connect(ui->lineEditName, &QLineEdit::textChanged, this, &MainWindow::refreshSummary);
    connect(ui->toolButtonPreview, &QToolButton::clicked, this, &MainWindow::openPreview);
    connect(ui->lineEditStart, &QLineEdit::textChanged, this, &MainWindow::syncPreviewRange);
    connect(ui->lineEditLength, &QLineEdit::textChanged, this, &MainWindow::syncPreviewRange);
    for (QRadioButton *b : {ui->radioButtonXlsx, ui->radioButtonCsv, ui->radioButtonMat, ui->radioButtonH5})
        connect(b, &QRadioButton::toggled, this, &MainWindow::formatChosen);
    connect(ui->pushButtonStart, &QPushButton::clicked, this, &MainWindow::on_start);
    connect(ui->pushButtonBatch, &QPushButton::clicked, this, &MainWindow::on_batch);
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &MainWindow::requestQuit);
    // Enter in the name or a range field starts, as Start does.
    for (QLineEdit *field : {ui->lineEditName, ui->lineEditStart, ui->lineEditLength})
        connect(field, &QLineEdit::returnPressed, this, &MainWindow::on_start);
    auto *open = new QShortcut(QKeySequence::Open, this);
    connect(open, &QShortcut::activated, this, [this] {
        if (ui->toolButton->isEnabled())
            chooseFile();
    });

    // The summary reads as normal text that can be selected and copied, on
    // the window's own background, and cannot be edited.
    ui->textEditInfo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    ui->textEditInfo->setTabChangesFocus(true);
    QPalette summaryColors = ui->textEditInfo->palette();
    summaryColors.setColor(QPalette::Base, summaryColors.color(QPalette::Window));
    summaryColors.setColor(QPalette::Text, summaryColors.color(QPalette::WindowText));
    ui->textEditInfo->setPalette(summaryColors);
    ui->lineEditSeparator->setValidator(new SeparatorValidator(this));
    ui->pushButtonStart->setEnabled(false);
    // Owned by the window, so that they go with it.
    ui->lineEditLength->setValidator(new LengthValidator(-1, int(vorun::kMaxRangeSeconds), this));
    ui->lineEditStart->setValidator(new LengthValidator(0, int(vorun::kMaxRangeSeconds), this));
    connect(ui->labelStatus, &ClickableLabel::clicked, this, &MainWindow::openOutputFolder);
    connect(ui->labelStatus, &QLabel::linkActivated, this, &MainWindow::statusLinkActivated);
    averagePanel = new AveragePanel(this);
    // Right under the range and the time zone, across the window.
    ui->verticalLayout_7->insertWidget(ui->verticalLayout_7->indexOf(ui->horizontalLayoutTimeZone) + 1, averagePanel);
    connect(averagePanel, &AveragePanel::fitRequested, this, &MainWindow::fitIntoOneSheet);
    connect(averagePanel, &AveragePanel::changed, this, &MainWindow::updateEstimate);
    averagePanel->chainTabs(ui->comboBoxTimeZone, ui->pushButtonBatch);
    // Room the window gains goes below the form, above the buttons, so that
    // each label stays with its field.
    ui->verticalLayout_7->insertStretch(ui->verticalLayout_7->indexOf(ui->horizontalLayout_4), 1);

    setupTimeZones();
    setupDigits();
    setupChannels();
    // First start: a decimal comma where the system's numbers have one.
    attributes.decimalComma = QLocale::system().decimalPoint() == QLatin1Char(',');
    // and the interface in Russian or Ukrainian where the system speaks it.
    const QLocale::Language system = QLocale::system().language();
    languageIndex = system == QLocale::Russian ? 1 : system == QLocale::Ukrainian ? 2 : 0;
    restore();
    showTimeFormat(false);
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
    // A folder written by hand as relative goes where the settings dialog
    // says it goes.
    if (!attributes.outputFolder.trimmed().isEmpty())
        attributes.outputFolder = SettingsDialog::resolvedFolder(attributes.outputFolder.trimmed());
    applyRestored();
}

void MainWindow::applyRestored()
{
    formatButton(attributes.format)->setChecked(true);
    ui->checkBoxCellNames->setChecked(attributes.addCellNames);
    ui->checkBoxAddHeader->setChecked(attributes.addHeader);
    ui->lineEditLength->setText(QString::number(attributes.convertLength));
    ui->spinBoxMaxSheets->setValue(attributes.maxSheets);
    ui->lineEditSeparator->setText(SeparatorValidator::textOf(attributes.separator));
    // A sheet size "Fit into one sheet" chose may exceed the field's usual top.
    ui->spinBoxSheetSize->setMaximum(qMax(ui->spinBoxSheetSize->maximum(), int(attributes.sheetSize)));
    ui->spinBoxSheetSize->setValue(attributes.sheetSize);
    averagePanel->setAverage(attributes.averageSeconds, attributes.averageMinMax);
    ui->lineEditStart->setText(QString::number(attributes.startSec));
    ui->radioButtonTimeRelative->setChecked(attributes.timeFormat() == TimeFormat::Relative);
    ui->checkBoxDecimalComma->setChecked(attributes.decimalComma);
    ui->checkBoxUtf8->setChecked(attributes.utf8);
    ui->comboBoxDigits->setCurrentIndex(qMax(0, ui->comboBoxDigits->findData(int(attributes.digits))));
    selectTimeZone(attributes.timeZone);
    chosenTimeFormat = attributes.timeFormat();
    showChannels(quint8(channelsShown));
}

void MainWindow::backup()
{
    SwapFileInfo none;
    fillAttributes(none);
    attributes.setTimeFormat(chosenTimeFormat);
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
    // The preview's figures follow the language's number forms.
    if (preview)
        preview->setLocale(interfaceLocale());
}

void MainWindow::chooseLanguage(int index)
{
    if (index < 0 || index >= languageCount)
        return;
    languageIndex = index;
    loadLanguage(QString::fromLatin1(languageCodes[index]));
}

QLocale MainWindow::interfaceLocale() const
{
    return QLocale(QString::fromLatin1(languageCodes[languageIndex]));
}

void MainWindow::on_settings()
{
    SettingsDialog dialog(this);
    dialog.setLanguages(vorun::languageNameList(), languageIndex);
    dialog.setOutputFolder(attributes.outputFolder);
    // Connected only now, so that filling the list loads nothing.
    connect(&dialog, &SettingsDialog::languageChanged, this, &MainWindow::chooseLanguage);
    dialog.exec();
    attributes.outputFolder = dialog.outputFolder();
}

// ---------------------------------------------------------------------------

void MainWindow::applyTexts()
{
    ui->retranslateUi(this);
    setWindowTitle(windowTitle() + QLatin1String(" v." VORUN_VERSION));
    // The form's texts are back in their new language; so are the summary
    // and the status, which retranslateUi leaves alone or clears.
    showSummary();
    keepFormWhole();
    ui->comboBoxTimeZone->setItemText(1, tr("Local time (%1)").arg(vorun::timeZoneCaption(QStringLiteral("local"))));
    ui->comboBoxDigits->setItemText(ui->comboBoxDigits->findData(int(kExactDigits)), tr("All (exact)"));
    keepOneChannel();
    updateEstimate();
    if (renderStatus)
        renderStatus();
}

void MainWindow::keepFormWhole()
{
    // The option boxes nest form layouts, whose smallest size lets the
    // fields of a nested form (the sheet size, the range) be cut: each box
    // keeps the width its texts and fields need in this language.
    for (QGroupBox *box : {ui->groupBox, ui->groupBoxTimeValue, ui->groupBox_2}) {
        box->setMinimumWidth(0);
        box->setMinimumWidth(box->sizeHint().width());
    }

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
    int code = 0;
    connect(&swapFile, &SwapFile::swapFileError, this, [&code](int c) { code = c; });
    // A recording whose summary was shown and that no longer reads says why.
    const bool shownBefore = watcher->path() == fileName && (summaryInfo.valid || summaryLost);
    watcher->watch(fileName);
    SwapFileInfo info = swapFile.swapFileInfo(name);
    summaryLost = shownBefore && !info.valid;
    summaryGone = summaryLost && !watcher->stamp().exists;
    summaryCode = code;
    vorun::RecordingHeader header;
    vorun::copyHeaderFields(swapFile, header);
    summaryDetail = vorun::headerRefusalReason(vorun::ErrorCode(code), header, watcher->stamp().size);
    // A recording typed or dropped moves the remembered folder, as one
    // chosen does.
    if (info.valid)
        attributes.path = QFileInfo(fileName).absolutePath();
    fillAttributes(info);
    fillFileInfo(info);
    ui->toolButtonPreview->setEnabled(info.valid);
    // A preview of another recording would hand back a range for that one;
    // one of this recording as it was says so, and is read again on the
    // next click.
    if (preview && preview->fileName() != fileName)
        delete preview;
    else if (preview && previewStamp != watcher->stamp())
        preview->markStale();
    if (summaryLost)
        showSummary();
}

void MainWindow::recheckRecording()
{
    if (busy) {
        recheckPending = true;
        return;
    }
    recheckPending = false;
    watcher->check();
}

void MainWindow::recordingChanged()
{
    if (busy) {
        recheckPending = true;
        return;
    }
    if (watcher->path() == ui->lineEditName->text())
        refreshSummary(watcher->path());
}

QString MainWindow::lostText() const
{
    if (summaryGone)
        return tr("The recording is no longer there: it was deleted, moved or renamed");
    QString why = tr(vorun::errorText(summaryCode));
    if (!summaryDetail.isEmpty())
        why += QLatin1String(": ") + summaryDetail;
    return tr("The recording can no longer be read: %1").arg(why);
}

void MainWindow::showSummary()
{
    if (summaryLost) {
        ui->textEditInfo->setHtml(QStringLiteral("<font color='red'>%1</font>").arg(lostText().toHtmlEscaped()));
        return;
    }
    const QLocale locale = interfaceLocale();
    QString text = vorun::summaryText(summaryInfo, &locale);
    // Time stamps that would end a conversion early, as --info warns of them.
    QFile recording(watcher->path());
    const QString stamps = summaryInfo.valid ? vorun::stampWarning(recording) : QString();
    if (!stamps.isEmpty())
        text += stamps + QLatin1Char('\n');
    ui->textEditInfo->setPlainText(text);
}

void MainWindow::openPreview()
{
    const QString fileName = ui->lineEditName->text();
    recheckRecording();
    if (!summaryInfo.valid) {
        if (summaryLost)
            setStatus([this] { showMessage(QStringLiteral("red"), lostText()); });
        return;
    }
    if (!preview || preview->fileName() != fileName || previewStamp != watcher->stamp()) {
        delete preview;
        previewStamp = watcher->stamp();
        auto *window = new PreviewWindow(fileName, this);
        window->setLocale(interfaceLocale());
        const vorun::PassResult result = window->load(this);
        if (!result.ok) {
            delete window;
            if (!result.canceled) {
                on_swapFileError(result.code);
                showFailure(fileName);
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
    const Attributes a = formOptions();
    preview->setRange(a.startSec, a.convertLength);
}

QRadioButton *MainWindow::formatButton(OutputFormat format) const
{
    switch (format) {
    case OutputFormat::Xlsx: return ui->radioButtonXlsx;
    case OutputFormat::Mat: return ui->radioButtonMat;
    case OutputFormat::H5: return ui->radioButtonH5;
    case OutputFormat::Csv: break;
    }
    return ui->radioButtonCsv;
}

void MainWindow::formatChosen()
{
    // The controls of an option are enabled for the formats the run plan's
    // option rules apply it to.
    const OutputFormat format = formOptions().format;
    const auto applies = [format](const char *name) { return vorun::optionApplies(name, format); };
    const bool csv = applies("header"), xlsx = applies("sheet-size");
    ui->lineEditSeparator->setEnabled(applies("separator"));
    ui->labelSeparator->setEnabled(applies("separator"));
    ui->checkBoxAddHeader->setEnabled(csv);
    ui->checkBoxDecimalComma->setEnabled(applies("decimal-comma"));
    ui->labelDigits->setEnabled(applies("digits"));
    ui->comboBoxDigits->setEnabled(applies("digits"));
    ui->checkBoxUtf8->setEnabled(applies("encoding"));
    ui->labelMaxSheets->setEnabled(applies("max-sheets"));
    ui->spinBoxMaxSheets->setEnabled(applies("max-sheets"));
    ui->labelSheetSize->setEnabled(xlsx);
    ui->spinBoxSheetSize->setEnabled(xlsx);
    ui->checkBoxCellNames->setEnabled(applies("cell-names"));
    averagePanel->setFitEnabled(xlsx);
    // MAT and HDF5 files hold the time in seconds, the start time beside it.
    ui->groupBoxTimeValue->setEnabled(applies("time"));
    enableTimeZone();
}

void MainWindow::fitIntoOneSheet()
{
    const QString fileName = ui->lineEditName->text();
    QString name = fileName;
    SwapFile swapFile;
    const SwapFileInfo info = swapFile.swapFileInfo(name);
    if (!info.valid)
        return;
    // The range as a conversion reads the fields; an empty Duration runs to the end.
    const Attributes a = formOptions();
    const vorun::Span span = vorun::computeSpan(QFileInfo(fileName).size(), info.channels, info.samplePeriod,
                                                a.startSec, a.convertLength);
    if (!span.valid() || span.recordCount == 0)
        return;
    const vorun::SheetFit fit = vorun::fitIntoOneSheet(span.recordCount, info.samplePeriod,
                                                       ui->checkBoxCellNames->isChecked());
    const int sheetSize = clampToInt(fit.sheetSize);
    ui->spinBoxSheetSize->setMaximum(qMax(ui->spinBoxSheetSize->maximum(), sheetSize));
    ui->spinBoxSheetSize->setValue(sheetSize);
    averagePanel->setAverage(fit.averageSeconds, averagePanel->minMax());
}

void MainWindow::fillAttributes(SwapFileInfo &info)
{
    // Empty range fields take their lowest values, and show them.
    fillEmptyRange(ui->lineEditLength);
    fillEmptyRange(ui->lineEditStart);
    attributes = formOptions();
    vorun::applySummary(attributes, info);
}

void MainWindow::fillEmptyRange(QLineEdit *field)
{
    QString text = field->text();
    if (text.isEmpty() || text == QLatin1String("-")) {
        // The validator's fixup gives the field's lowest value.
        field->validator()->fixup(text);
        field->setText(text);
    }
}

void MainWindow::fillFileInfo(SwapFileInfo &info)
{
    summaryInfo = info;
    if (info.valid) {
        if (!busy)
            ui->pushButtonStart->setEnabled(true);
        setStatus(nullptr);
        const int top = clampToInt(vorun::wholeSeconds(info.duration));
        delete ui->lineEditStart->validator();
        ui->lineEditStart->setValidator(new LengthValidator(0, top, this));
        if (ui->lineEditStart->text().toLongLong() > info.duration)
            ui->lineEditStart->setText(QString::number(top));
    }
    showSummary();
    showChannels(channelsToShow(info));
    // Absolute time and dates need the start time that the summary shows,
    // the rule vorun-convert follows.
    showTimeFormat(info.valid && vorun::hasStartTime(info));
    updateEstimate();
}

// ---------------------------------------------------------------------------
// Conversion driver

void MainWindow::setStatus(std::function<void()> render)
{
    statusFolder.clear();
    renderStatus = std::move(render);
    if (renderStatus)
        renderStatus();
    else
        ui->labelStatus->showMessage(QString());
}

void MainWindow::showMessage(const QString &color, const QString &text)
{
    ui->labelStatus->showMessage(QStringLiteral("<font color='%1'>%2</font>").arg(color, text.toHtmlEscaped()));
}

void MainWindow::on_start()
{
    if (busy)
        return;
    setStatus(nullptr);
    if (!optionsProblem().isEmpty()) {
        // Asked again when drawn, so that a change of language says it anew.
        setStatus([this] { showMessage(QStringLiteral("red"), optionsProblem()); });
        return;
    }
    recheckRecording();
    QString fileName = ui->lineEditName->text();
    if (QFile::exists(fileName)) {
        QString message = tr("Converting...");
        startConversion(fileName, message);
    } else {
        setStatus([this] { showMessage(QStringLiteral("red"), tr("Wrong file name.")); });
    }
}

void MainWindow::on_swapFileError(int code)
{
    errorCode = code;
}

void MainWindow::setBusy(bool on)
{
    busy = on;
    if (!on && recheckPending) {
        // The news came during the run, which took the new stamp already.
        recheckPending = false;
        if (!watcher->check())
            recordingChanged();
    }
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
    vorun::PlanRequest request;
    request.paths = QStringList{fileName};
    request.listFolders = false;
    request.options = planOptions();
    request.outputDir = attributes.outputFolder;
    const vorun::RunPlan plan = vorun::planRun(request);
    return convertPlanned(plan.files.front(), message).outcome == BatchRun::Outcome::Written;
}

Attributes MainWindow::planOptions()
{
    // Empty range fields take their lowest values, and show them.
    fillEmptyRange(ui->lineEditLength);
    fillEmptyRange(ui->lineEditStart);
    return formOptions();
}

BatchRun::FileResult MainWindow::convertPlanned(const vorun::PlannedFile &file, const QString &label)
{
    converting = true;
    const bool single = !inBatch;
    if (single)
        setBusy(true);

    errorCode = 0;
    SwapFile swapFile;
    swapFile.progressLabel = label;
    swapFile.offerStopBatch = inBatch;
    swapFile.locale = interfaceLocale();
    QString fileName = file.recording;
    const QString name = QFileInfo(fileName).fileName();
    swapFile.dialogTitle = runCount.isEmpty() ? tr("Converting — %1").arg(name)
                                              : tr("Converting %1 — %2").arg(runCount, name);
    savingTitle = runCount.isEmpty() ? tr("Saving — %1").arg(name) : tr("Saving %1 — %2").arg(runCount, name);
    connect(&swapFile, &SwapFile::swapFileError, this, &MainWindow::on_swapFileError);
    reader = &swapFile;
    SwapFileInfo info = file.summary;
    fillAttributes(info);
    if (file.refusal == vorun::Refusal::Unreadable)
        on_swapFileError(file.code);

    // The writer gets its own copy: a summary refresh while the run
    // processes events must not change the options under it.
    Attributes options = file.options;
    BatchRun::FileResult result;
    if (file.refusal == vorun::Refusal::NoStartTime) {
        // The time format needs a start time the recording lacks: refused,
        // as vorun-convert refuses it, instead of times counted from 1970.
        result.failure = tr("No start time in this recording");
        setStatus([this] {
            showMessage(QStringLiteral("red"),
                        tr("Oops! Something went wrong.") + QLatin1Char(' ') + tr("No start time in this recording"));
        });
    } else if (file.refusal == vorun::Refusal::Channels) {
        // None of the chosen channels is in this recording: the plan's
        // reason, asked again when drawn so that it follows the language.
        const quint8 held = file.summary.channelMask;
        const Attributes chosen = file.options;
        const auto reason = [held, chosen] {
            QString why;
            vorun::chooseChannels(held, chosen, why);
            if (!why.isEmpty())
                why[0] = why.at(0).toUpper(); // a sentence of its own here
            return why;
        };
        result.failure = reason();
        setStatus([this, reason] {
            showMessage(QStringLiteral("red"), tr("Oops! Something went wrong.") + QLatin1Char(' ') + reason());
        });
    } else {
        connect(&swapFile, &SwapFile::savingStarted, this, &MainWindow::showSaving);
        savingClock.start();
        connect(&swapFile, &SwapFile::savingProgress, this, &MainWindow::showSavingProgress);
        const bool ok = swapFile.convert(fileName, file.output, options);
        endSaving();
        result.stopBatch = swapFile.stopBatch;
        if (ok) {
            result.outcome = BatchRun::Outcome::Written;
            QStringList notes = vorun::conversionNotes(swapFile.result, interfaceLocale());
            const QString zeros = vorun::roundedToZeroNote(swapFile.result, interfaceLocale(), true);
            if (!zeros.isEmpty())
                notes << zeros;
            result.note = notes.join(QLatin1String("; "));
            showWritten(file.output, swapFile.result);
        } else if (swapFile.canceled) {
            result.outcome = BatchRun::Outcome::Canceled;
            showCanceled();
        } else {
            result.failure = failureText(errorCode, swapFile.result.detail, fileName);
            showFailure(fileName, swapFile.result.detail);
        }
    }

    reader = nullptr;
    converting = false;
    if (single) {
        setBusy(false);
        ui->pushButtonStart->setEnabled(true);
        if (quitPending)
            quitAction();
    }
    return result;
}

QString MainWindow::outputFolderFor(const QString &recording) const
{
    return attributes.outputFolder.isEmpty() ? QFileInfo(recording).absolutePath() : attributes.outputFolder;
}

QString MainWindow::failureText(int code, const QString &detail, const QString &recording) const
{
    QString text = tr(vorun::errorText(code));
    if (!detail.isEmpty())
        text += QLatin1String(": ") + detail;
    if (code == vorun::CantCreateOutputFile) {
        // A recording on a read-only stick or share: its own folder cannot
        // take the output, and only the settings can say where else to go.
        const QFileInfo folder(outputFolderFor(recording));
        if (!folder.isDir() || !folder.isWritable()) {
            // The folder chosen in Settings may be the one that is missing
            // or read-only: then that is the one to look at.
            text += QLatin1String(". ")
                + (attributes.outputFolder.isEmpty()
                       ? tr("Choose an output folder in Settings")
                       : tr("Check the output folder in Settings: %1").arg(QDir::toNativeSeparators(attributes.outputFolder)));
        }
    }
    return text;
}

void MainWindow::showFailure(const QString &recording, const QString &detail)
{
    const int code = errorCode;
    setStatus([this, code, detail, recording] {
        showMessage(QStringLiteral("red"),
                    tr("Oops! Something went wrong.") + QLatin1Char(' ') + failureText(code, detail, recording));
    });
}

void MainWindow::showWritten(const QString &output, const vorun::ConvertResult &result)
{
    // A time stamp past the duration ended the walk: said as the sheet
    // limit is.
    const vorun::ConvertResult cut = result;
    setStatus([this, output, cut] {
        QString note;
        QString stamp = vorun::stampStopNote(cut, interfaceLocale());
        if (!stamp.isEmpty()) {
            stamp[0] = stamp.at(0).toUpper(); // a sentence of its own here
            note = QStringLiteral("<font color='#a05a00'>%1</font>").arg(stamp.toHtmlEscaped());
        }
        // Written, but not all of the range: said above the path.
        const QString sheets = vorun::sheetLimitNote(cut);
        if (!sheets.isEmpty())
            note += (note.isEmpty() ? QString() : QStringLiteral("<br>"))
                + QStringLiteral("<font color='#a05a00'>%1</font>").arg(sheets.toHtmlEscaped());
        // Values the CSV's decimals wrote as zero: said above the path too.
        const QString zeros = vorun::roundedToZeroNote(cut, interfaceLocale(), true);
        if (!zeros.isEmpty())
            note += (note.isEmpty() ? QString() : QStringLiteral("<br>"))
                + QStringLiteral("<font color='#a05a00'>%1</font>").arg(zeros.toHtmlEscaped());
        ui->labelStatus->showPath(QStringLiteral("green"), output, note);
    });
    statusFolder = QFileInfo(output).absolutePath();
}

void MainWindow::showCanceled()
{
    setStatus([this] { showMessage(QStringLiteral("blue"), tr("Canceled.")); });
}

void MainWindow::cancelSaving()
{
    // The core abandons the workbook at its next save step; the run then
    // ends as canceled, the earlier output untouched.
    if (reader)
        reader->canceled = true;
}

void MainWindow::showSaving()
{
    qCDebug(lcWindow) << "Saving...";
    savingSince = savingClock.elapsed();
    delete progressDialog;
    auto *dialog = new ProgressDialog(tr("Saving..."), tr("Cancel"), this);
    dialog->setWindowTitle(savingTitle);
    progressDialog = dialog;
    connect(progressDialog, &QProgressDialog::canceled, this, &MainWindow::cancelSaving);
    if (inBatch) {
        // As in the conversion dialog of a batch file.
        connect(dialog->addButton(SwapFile::tr("Stop batch")), &QPushButton::clicked, this, [this] {
            if (reader)
                reader->stopBatch = true;
            cancelSaving();
        });
    }
    progressDialog->setWindowModality(Qt::WindowModal);
    progressDialog->show();
    progressDialog->activateWindow(); // Esc cancels, as in the conversion's dialog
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
    qCDebug(lcWindow) << "---";
    qCDebug(lcWindow) << "conversion, ms:" << savingSince << "saving, ms:" << end - savingSince << "total, ms:" << end;
    qCDebug(lcWindow) << "Well done!";
    savingSince = -1;
}

void MainWindow::showSavingProgress(double f)
{
    qCDebug(lcWindow) << "saving progress" << !progressDialog.isNull() << f;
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
    if (!optionsProblem().isEmpty()) {
        // Asked again when drawn, so that a change of language says it anew.
        setStatus([this] { showMessage(QStringLiteral("red"), optionsProblem()); });
        return;
    }
    const QString folder = folderChooser(attributes.path);
    if (folder.isEmpty())
        return;
    attributes.path = QDir(folder).absolutePath();

    batch.plan(attributes.path, planOptions(), attributes.outputFolder);
    if (batch.isEmpty()) {
        setStatus([this] { showMessage(QStringLiteral("blue"), tr("No recordings in this folder")); });
        return;
    }

    setBusy(true);
    inBatch = true;
    batch.run(
        [this](const vorun::PlannedFile &file, int index, int count) {
            runCount = QStringLiteral("%1/%2").arg(index).arg(count);
            return convertPlanned(file, tr("Converting") + QStringLiteral(" %1/%2 ...").arg(index).arg(count));
        },
        [this] { return quitPending; });
    inBatch = false;
    runCount.clear();
    setBusy(false);
    ui->pushButtonStart->setEnabled(true);
    if (quitPending) {
        quitAction();
        return;
    }
    showBatchSummary();
}

void MainWindow::showBatchSummary()
{
    setStatus([this] {
        const QString color = batch.anyFailed() ? QStringLiteral("red") : QStringLiteral("green");
        const QString head = QStringLiteral("<font color='%1'>%2</font>").arg(color, batch.summaryText().toHtmlEscaped());
        QString tail;
        if (batch.hasTrouble())
            tail = QStringLiteral("&nbsp;&nbsp;<a href='details'>%1</a>").arg(tr("Details").toHtmlEscaped());
        ui->labelStatus->showPath(color, batch.outputFolder(), head, tail, QStringLiteral("folder"));
    });
}

// ---------------------------------------------------------------------------
// Status line, quitting, drops

void MainWindow::openOutputFolder()
{
    if (!statusFolder.isEmpty())
        openFolder(statusFolder);
}

void MainWindow::openFolder(const QString &folder)
{
    if (folderOpener(QUrl::fromLocalFile(folder)))
        return;
    setStatus([this, folder] {
        const QString text = tr("Can't open the folder (no file manager found)");
        ui->labelStatus->showPath(QStringLiteral("red"), folder,
                                  QStringLiteral("<font color='red'>%1</font>").arg(text.toHtmlEscaped()));
    });
}

void MainWindow::statusLinkActivated(const QString &link)
{
    if (link == QLatin1String("folder"))
        openFolder(batch.outputFolder());
    else if (link == QLatin1String("details"))
        batch.showDetails(this);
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

// ---------------------------------------------------------------------------
// Spreadsheet options and the estimate

void MainWindow::setupTimeZones()
{
    QComboBox *zones = ui->comboBoxTimeZone;
    zones->addItem(QStringLiteral("UTC"), QStringLiteral("UTC"));
    zones->addItem(QString(), QStringLiteral("local")); // its text follows the language
    const QList<QByteArray> ids = QTimeZone::availableTimeZoneIds();
    for (const QByteArray &id : ids) {
        // The zone names of the database, not its aliases of UTC.
        if (id.contains('/') && !id.startsWith("Etc/"))
            zones->addItem(QString::fromUtf8(id), QString::fromUtf8(id));
    }
    // The longest zone names would widen the form: the box takes the row's
    // width, which holds them, and its list shows them whole.
    zones->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    zones->setMinimumContentsLength(8);
    zones->view()->setMinimumWidth(zones->view()->sizeHintForColumn(0) + 24);
    zones->setEnabled(false);
    ui->labelTimeZone->setEnabled(false);
    // Room for the longest estimate from the start, so that the form keeps
    // its size whatever the line says.
    ui->labelEstimate->setFixedHeight(2 * ui->labelEstimate->fontMetrics().lineSpacing() + 2);

    for (QRadioButton *b : {ui->radioButtonTimeRelative, ui->radioButtonTimeAbsolute, ui->radioButtonTimeDateTime}) {
        // A click is the user's choice; checks by the program are not.
        connect(b, &QRadioButton::clicked, this, [this, b] {
            chosenTimeFormat = b == ui->radioButtonTimeDateTime ? TimeFormat::DateTime
                : b == ui->radioButtonTimeAbsolute              ? TimeFormat::Absolute
                                                                : TimeFormat::Relative;
        });
        connect(b, &QRadioButton::toggled, this, [this] {
            enableTimeZone();
            updateEstimate();
        });
    }
    // Every option the estimate depends on.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{
             ui->radioButtonCsv, ui->radioButtonXlsx, ui->radioButtonMat, ui->radioButtonH5, ui->checkBoxAddHeader,
             ui->checkBoxCellNames, ui->checkBoxDecimalComma, ui->checkBoxUtf8})
        connect(b, &QAbstractButton::toggled, this, &MainWindow::updateEstimate);
    for (QSpinBox *box : {ui->spinBoxSheetSize, ui->spinBoxMaxSheets})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &MainWindow::updateEstimate);
    for (QLineEdit *field : {ui->lineEditStart, ui->lineEditLength, ui->lineEditSeparator})
        connect(field, &QLineEdit::textChanged, this, &MainWindow::updateEstimate);
    connect(zones, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &MainWindow::updateEstimate);
}

void MainWindow::setupDigits()
{
    // Each count of decimals the writer takes, then every digit; the last
    // item's text follows the language.
    for (int d = 0; d <= vorun::kMaxDecimals; ++d)
        ui->comboBoxDigits->addItem(QString::number(d), d);
    ui->comboBoxDigits->addItem(QString(), int(kExactDigits));
    ui->comboBoxDigits->setCurrentIndex(ui->comboBoxDigits->findData(int(Attributes().digits)));
    connect(ui->comboBoxDigits, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &MainWindow::updateEstimate);
}

void MainWindow::setupChannels()
{
    // The cells share the row's width.
    for (int column = 0; column < kChannelColumns; ++column)
        ui->gridLayoutChannels->setColumnStretch(column, 1);
    showChannels(0xFF);
}

quint8 MainWindow::channelsToShow(const SwapFileInfo &info) const
{
    if (info.valid)
        return info.channelMask;
    // A folder: the channels its recordings hold between them, as the run
    // plan lists and reads them. Too many to read at each keystroke, or
    // none readable, and the window cannot know: every number.
    const QString name = ui->lineEditName->text();
    if (!name.isEmpty() && vorun::isFolder(name)) {
        vorun::PlanRequest request;
        request.paths = QStringList{name};
        request.describeOnly = true;
        int looked = 0;
        request.stop = [&looked] { return ++looked > kFolderChannelsRead; };
        const vorun::RunPlan plan = vorun::planRun(request);
        const quint8 held = vorun::heldChannels(plan);
        if (!plan.stopped && held)
            return held;
    }
    return 0xFF;
}

void MainWindow::showChannels(quint8 mask)
{
    if (int(mask) != channelsShown) {
        channelsShown = mask;
        for (int c = 0; c < vorun::kChannelNumbers; ++c) {
            delete channelCell[c];
            channelCell[c] = nullptr;
            channelBox[c] = nullptr;
            labelField[c] = nullptr;
        }
        QWidget *before = averagePanel->findChild<QWidget *>(QStringLiteral("pushButtonFitSheet"));
        const QVector<int> numbers = vorun::channelListOf(mask);
        for (int k = 0; k < numbers.size(); ++k) {
            const int c = numbers[k];
            auto *cell = new QWidget(ui->centralWidget);
            auto *row = new QHBoxLayout(cell);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            auto *box = new QCheckBox(QString::number(c), cell);
            box->setObjectName(QStringLiteral("checkBoxChannel%1").arg(c));
            auto *field = new QLineEdit(cell);
            field->setObjectName(QStringLiteral("lineEditLabel%1").arg(c));
            field->setPlaceholderText(QStringLiteral("#%1").arg(c));
            // Room for a short name; a longer one scrolls in its field.
            field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("#00")) + 12);
            field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            row->addWidget(box);
            row->addWidget(field, 1);
            ui->gridLayoutChannels->addWidget(cell, k / kChannelColumns, k % kChannelColumns);
            connect(box, &QCheckBox::toggled, this, [this, c](bool on) { chooseChannel(c, on); });
            connect(field, &QLineEdit::textEdited, this, [this, c](const QString &text) { nameChannel(c, text); });
            channelCell[c] = cell;
            channelBox[c] = box;
            labelField[c] = field;
            // After the averaging line, before Batch..., in the order shown.
            QWidget::setTabOrder(before, box);
            QWidget::setTabOrder(box, field);
            before = field;
        }
        QWidget::setTabOrder(before, ui->pushButtonBatch);
    }
    // The remembered choice and names of the numbers shown.
    for (int c = 0; c < vorun::kChannelNumbers; ++c) {
        if (!channelBox[c])
            continue;
        const QSignalBlocker quiet(channelBox[c]);
        channelBox[c]->setChecked(attributes.chosenChannels & (1u << c));
        labelField[c]->setEnabled(channelBox[c]->isChecked());
        if (labelField[c]->text().trimmed() != attributes.labels.value(c))
            labelField[c]->setText(attributes.labels.value(c));
    }
    keepOneChannel();
    showLabels();
}

void MainWindow::chooseChannel(int channel, bool on)
{
    if (on)
        attributes.chosenChannels |= quint8(1u << channel);
    else
        attributes.chosenChannels &= quint8(~(1u << channel));
    labelField[channel]->setEnabled(on);
    keepOneChannel();
    updateEstimate();
}

void MainWindow::nameChannel(int channel, const QString &text)
{
    // An empty field leaves the channel its default name.
    const QString label = text.trimmed();
    if (label.isEmpty())
        attributes.labels.remove(channel);
    else
        attributes.labels.insert(channel, label);
    updateEstimate();
}

void MainWindow::keepOneChannel()
{
    // A conversion writes at least one channel of the recording: the only
    // box checked cannot be unchecked.
    int checked = 0;
    for (const QCheckBox *box : channelBox)
        checked += box && box->isChecked() ? 1 : 0;
    for (QCheckBox *box : channelBox) {
        if (!box)
            continue;
        const bool last = checked == 1 && box->isChecked();
        box->setEnabled(!last);
        box->setToolTip(last ? tr("At least one channel is converted") : QString());
    }
}

void MainWindow::showLabels()
{
    // The run plan's rule for a label, asked of each chosen channel's.
    const Attributes a = formOptions();
    for (QLineEdit *field : labelField) {
        if (!field)
            continue;
        const vorun::OptionProblem problem =
            field->isEnabled() ? vorun::checkLabel(field->text().trimmed(), a) : vorun::OptionProblem();
        tint::setRefused(field, !problem.ok());
        field->setToolTip(problem.ok() ? QString() : problem.formText ? tr(problem.formText) : problem.text);
    }
}

// The zone row goes with dates and times, in the formats that have a time
// format.
void MainWindow::enableTimeZone()
{
    const bool on = ui->radioButtonTimeDateTime->isChecked() && ui->groupBoxTimeValue->isEnabled();
    ui->comboBoxTimeZone->setEnabled(on);
    ui->labelTimeZone->setEnabled(on);
}

void MainWindow::selectTimeZone(const QString &option)
{
    QComboBox *zones = ui->comboBoxTimeZone;
    int index = -1;
    for (int i = 0; i < zones->count() && index < 0; ++i) {
        if (zones->itemData(i).toString().compare(option.trimmed(), Qt::CaseInsensitive) == 0)
            index = i;
    }
    // A valid name the list lacks (an alias kept in the settings) is added;
    // anything else is UTC.
    if (index < 0 && vorun::timeZoneFor(option).isValid()) {
        zones->addItem(option.trimmed(), option.trimmed());
        index = zones->count() - 1;
    }
    zones->setCurrentIndex(qMax(0, index));
}

void MainWindow::showTimeFormat(bool startTime)
{
    ui->radioButtonTimeAbsolute->setEnabled(startTime);
    ui->radioButtonTimeDateTime->setEnabled(startTime);
    if (!startTime)
        ui->radioButtonTimeRelative->setChecked(true);
    else if (chosenTimeFormat == TimeFormat::Absolute)
        ui->radioButtonTimeAbsolute->setChecked(true);
    else if (chosenTimeFormat == TimeFormat::DateTime)
        ui->radioButtonTimeDateTime->setChecked(true);
    // Relative chosen: the check stays as it is.
    enableTimeZone();
}

Attributes MainWindow::formOptions() const
{
    Attributes a = attributes;
    for (const OutputFormat f : {OutputFormat::Csv, OutputFormat::Xlsx, OutputFormat::Mat, OutputFormat::H5})
        if (formatButton(f)->isChecked())
            a.format = f;
    a.addCellNames = ui->checkBoxCellNames->isChecked();
    a.addHeader = ui->checkBoxAddHeader->isChecked();
    a.maxSheets = ui->spinBoxMaxSheets->value();
    a.sheetSize = ui->spinBoxSheetSize->value();
    a.separator = SeparatorValidator::separatorOf(ui->lineEditSeparator->text());
    a.startSec = ui->lineEditStart->text().toLongLong();
    const QString length = ui->lineEditLength->text().trimmed();
    a.convertLength = length.isEmpty() || length == QLatin1String("-") ? -1 : length.toLongLong();
    a.setTimeFormat(ui->radioButtonTimeDateTime->isChecked()   ? TimeFormat::DateTime
                    : ui->radioButtonTimeAbsolute->isChecked() ? TimeFormat::Absolute
                                                               : TimeFormat::Relative);
    a.timeZone = ui->comboBoxTimeZone->currentData().toString();
    a.decimalComma = ui->checkBoxDecimalComma->isChecked();
    a.digits = qint8(ui->comboBoxDigits->currentData().toInt());
    a.utf8 = ui->checkBoxUtf8->isChecked();
    // The row's choice is a filter: each recording writes the chosen
    // channels it holds (chosenChannels and labels follow the row as it
    // changes).
    a.everyChosenChannel = false;
    a.averageSeconds = averagePanel->seconds();
    a.averageMinMax = averagePanel->minMax();
    return a;
}

QString MainWindow::optionsProblem() const
{
    // The run plan's rules, for the options the form names.
    const Attributes a = formOptions();
    const vorun::OptionProblem problem = vorun::checkOptions(a, vorun::formOptionNames(a));
    if (problem.ok())
        return QString();
    return problem.formText ? tr(problem.formText) : problem.text;
}

void MainWindow::showSeparator()
{
    const Attributes a = formOptions();
    char separator = 0;
    QString why;
    const bool csv = vorun::optionApplies("separator", a.format);
    const bool ok = vorun::CsvSink::parseSeparator(ui->lineEditSeparator->text(), separator, why);
    tint::setRefused(ui->lineEditSeparator, csv && !ok);
    // The decimal comma turns a comma separator into ';': said beside the
    // field, which keeps the user's text.
    const char written = vorun::CsvSink::fieldSeparator(a);
    const bool differs = csv && ok && written != separator;
    ui->labelSeparatorWritten->setText(differs ? tr("writes %1").arg(SeparatorValidator::textOf(written)) : QString());
    ui->labelSeparatorWritten->setToolTip(differs ? tr("With a decimal comma the fields are separated by ';'") : QString());
}

void MainWindow::updateEstimate()
{
    showSeparator();
    showLabels();
    // Options that cannot convert say so here, before Start is pressed.
    const QString problem = optionsProblem();
    if (summaryInfo.valid && !problem.isEmpty()) {
        ui->labelEstimate->setText(problem);
        tint::setTextColor(ui->labelEstimate, Qt::red);
        return;
    }
    const vorun::OutputEstimate e = summaryInfo.valid
        ? vorun::estimateOutput(ui->lineEditName->text(), formOptions())
        : vorun::OutputEstimate();
    ui->labelEstimate->setText(vorun::estimateText(e, interfaceLocale()));
    // Red: none of the chosen channels is in the recording; amber: the
    // options leave rows out (or there is nothing to write).
    tint::setTextColor(ui->labelEstimate, e.valid && !e.channelProblem.isEmpty() ? QColor(Qt::red)
                                          : e.valid && e.incomplete()           ? QColor(0xb0, 0x60, 0x00)
                                                                                : QColor());
}
