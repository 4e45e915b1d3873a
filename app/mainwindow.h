#pragma once
// The program's main window: the recording's summary, the conversion options
// and the conversion driver; a batch runs through BatchRun.

#include "app/batchrun.h"
#include "recording/attributes.h"
#include "recording/format.h"
#include "system/filestamp.h"
#include "recording/swapfileinfo.h"
#include "settings/settings.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTranslator>
#include <QVector>
#include <functional>

class AveragePanel;
class QCheckBox;
class QDialog;
class QLineEdit;
class QMimeData;
class QProgressDialog;
class QRadioButton;
class PreviewWindow;
class QUrl;
class RecordingWatcher;
class SwapFile;
namespace vorun {
struct ConvertResult;
struct PlannedFile;
}

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The modal choosers and the desktop hand-off, replaceable so that the
    // window can be driven without a user (tests, benchmarks).
    // Open-file chooser: parent, caption, start folder, filter; "" = cancelled.
    using FileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    // Folder chooser for a batch: start folder; the chosen folder or "".
    using FolderChooser = std::function<QString(const QString &)>;
    // Shows a local folder in the desktop's file browser; false when the
    // desktop has nothing to show it with.
    using FolderOpener = std::function<bool(const QUrl &)>;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void fillAttributes(SwapFileInfo &info);
    void fillFileInfo(SwapFileInfo &info);
    bool startConversion(QString &fileName, QString &message);

    void setFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }
    void setFolderChooser(FolderChooser chooser) { folderChooser = std::move(chooser); }
    void setFolderOpener(FolderOpener opener) { folderOpener = std::move(opener); }
    // What Exit (or a close after a cancelled run) does: quit the application.
    void setQuitAction(std::function<void()> action) { quitAction = std::move(action); }

    // True while a conversion or a batch runs.
    bool isBusy() const { return busy; }

    Attributes attributes;
    int errorCode = 0;

public slots:
    void on_start();
    void on_batch();
    void on_settings();
    void on_swapFileError(int code);

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Settings and languages: restore reads the settings file into the
    // options and the language index and shows them; backup writes them at
    // exit; loadLanguage fills the translators and re-applies the texts.
    void restore();
    void applyRestored();
    void backup();
    void loadLanguage(const QString &code);
    void chooseLanguage(int index);
    // The numbers, dates and names of the interface language, whatever the
    // system's locale.
    QLocale interfaceLocale() const;

    void applyTexts();
    void keepFormWhole();
    void chooseFile();
    void useRecording(const QString &fileName);
    void refreshSummary(const QString &fileName);
    // The chosen recording changed on disk (or may have: Start, Preview):
    // its summary, estimate, range bounds and preview follow it. Waits
    // while a run is active.
    void recheckRecording();
    void recordingChanged();
    // The summary panel: the summary, or in red why a recording shown
    // before can no longer be read.
    void showSummary();
    QString lostText() const;
    QRadioButton *formatButton(OutputFormat format) const;
    void formatChosen();
    void openOutputFolder();
    void openFolder(const QString &folder);
    void statusLinkActivated(const QString &link);
    // "Fit into one sheet": the sheet size becomes the range, and the
    // averaging the fewest records per row that keep it on one sheet.
    void fitIntoOneSheet();
    // The preview of the chosen recording, kept while it stays chosen, so
    // that closing and opening it again loses nothing.
    void openPreview();
    void syncPreviewRange();
    void requestQuit();

    // The spreadsheet options: the time format (the user's choice is kept
    // while a recording without a start time forces relative time), the
    // time zone, and the estimate line below the range.
    void setupTimeZones();
    void setupDigits();
    void selectTimeZone(const QString &option);
    void enableTimeZone();
    void showTimeFormat(bool startTime);
    void updateEstimate();
    // The Channels row: a check box and a label field for each channel
    // number of the shown recording (those the recordings of a folder named
    // hold between them; all of them when the window cannot know). The
    // choice and the labels live in `attributes`, so that a number the
    // recording lacks keeps its remembered state. The only checked box is
    // disabled; a label the run plan refuses is red, its reason the tooltip.
    void setupChannels();
    quint8 channelsToShow(const SwapFileInfo &info) const;
    void showChannels(quint8 mask);
    void chooseChannel(int channel, bool on);
    void nameChannel(int channel, const QString &text);
    void keepOneChannel();
    void showLabels();
    // The separator field: red while it holds no separator, and the
    // separator that will be written beside it where that differs.
    void showSeparator();
    // The options as the form shows them, leaving the fields as they are.
    Attributes formOptions() const;
    // Why the form's options cannot convert, or "" when they can.
    QString optionsProblem() const;
    TimeFormat chosenTimeFormat = TimeFormat::Relative;

    // The status line. Each status is kept as the function that draws it,
    // so that a change of language draws it again in the new language.
    void setStatus(std::function<void()> render);
    void showMessage(const QString &color, const QString &text);
    // Where the outputs of `recording` go: the output folder of the
    // settings, or beside the recording.
    QString outputFolderFor(const QString &recording) const;
    // The message of the last failure, with a hint where one helps.
    QString failureText(int code, const QString &detail, const QString &recording) const;
    // An empty range field stands for its lowest value (Start 0, Duration
    // -1) and shows it again.
    static void fillEmptyRange(QLineEdit *field);

    // Drag and drop of one local file: its path, or "" when the drag carries
    // anything else.
    static QString droppedFile(const QMimeData *mime);
    bool handleDrag(QEvent *event);

    // While a run is active, Start, Batch..., the file chooser and the
    // settings button are off and drops are ignored.
    void setBusy(bool on);
    // The saving dialog of a workbook: shown when its save begins, hidden
    // when the run ends.
    void showSaving();
    void endSaving();
    void showSavingProgress(double fraction);
    void showFailure(const QString &recording, const QString &detail = QString());
    void showWritten(const QString &output, const vorun::ConvertResult &result);
    void showCanceled();
    void cancelSaving();

    // Converts one file of a run plan under the conversion dialog labelled
    // `label`; the status line shows the outcome.
    BatchRun::FileResult convertPlanned(const vorun::PlannedFile &file, const QString &label);
    // The run plan's options of the form: its empty range fields filled.
    Attributes planOptions();
    void showBatchSummary();

    Ui::MainWindow *ui;
    Settings settings;
    int languageIndex = 0;   // into languageNames / languageCodes
    QTranslator translator;  // the program's own texts
    QTranslator qtTranslator; // the toolkit's texts (file choosers, buttons)

    QPointer<QProgressDialog> progressDialog; // the saving dialog

    FileChooser fileChooser;
    FolderChooser folderChooser;
    FolderOpener folderOpener;
    std::function<void()> quitAction;

    SwapFileInfo summaryInfo; // what the summary panel shows
    RecordingWatcher *watcher = nullptr; // the recording the summary is of
    bool recheckPending = false;         // the recording changed during a run
    // A recording shown before that can no longer be read: why (a code), or
    // gone altogether.
    bool summaryLost = false;
    bool summaryGone = false;
    int summaryCode = 0;
    QString summaryDetail;
    vorun::FileStamp previewStamp; // the recording as the preview read it
    std::function<void()> renderStatus;
    QString statusFolder; // the folder a click on the status opens ("" none)

    QString runCount;    // "2/6" in a batch's dialog titles, "" for one recording
    QString savingTitle; // the running conversion's saving dialog title
    BatchRun batch;

    bool busy = false;        // a conversion or a batch runs
    bool inBatch = false;     // the running conversions belong to a batch
    bool converting = false;  // startConversion is on the stack
    bool quitPending = false; // Exit or close was asked for during a run
    SwapFile *reader = nullptr; // the running conversion's reader
    QPointer<PreviewWindow> preview;
    AveragePanel *averagePanel = nullptr;
    int channelsShown = -1; // the mask of the numbers the Channels row shows; -1 before the first
    // By channel number; nullptr where not shown. A cell holds its box and field.
    QWidget *channelCell[vorun::kChannelNumbers] = {};
    QCheckBox *channelBox[vorun::kChannelNumbers] = {};
    QLineEdit *labelField[vorun::kChannelNumbers] = {};
    QElapsedTimer savingClock;  // since the run began, for the diagnostic lines
    qint64 savingSince = -1;    // when the save began; -1 when none runs
};
