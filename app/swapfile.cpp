#include "app/swapfile.h"

#include "export/convert.h"
#include "recording/format.h"
#include "recording/header.h"
#include "recording/summary.h"

#include <QCoreApplication>
#include "widgets/progressdialog.h"

#include <QPushButton>

// Moves the dialog and lets the Cancel button through at the walk's
// progress points.
class SwapFile::Monitor : public vorun::ConversionMonitor
{
public:
    explicit Monitor(SwapFile &owner) : owner_(owner) {}
    void progress(qint64 done, qint64 total) override
    {
        // Null once a cancel or saving() has disposed of the dialog. The product comes before the
        // division, so 3 of 8 gives 300 / 8 = 37 and not 0.
        if (owner_.conversionDialog)
            owner_.conversionDialog->setValue(int(done * 100 / total));
        QCoreApplication::processEvents();
    }
    bool canceled() override { return owner_.canceled; }
    void saving() override
    {
        owner_.disposeDialog();
        emit owner_.savingStarted();
    }
    void savingProgress(double fraction) override { emit owner_.savingProgress(fraction); }
    QLocale locale() const override { return owner_.locale; }

private:
    SwapFile &owner_;
};

SwapFile::SwapFile(QObject *parent)
    : QObject(parent)
{
}

SwapFile::~SwapFile()
{
    disposeDialog();
    if (file.isOpen())
        file.close();
}

static vorun::RecordingHeader headerOf(const SwapFile &f)
{
    vorun::RecordingHeader h;
    vorun::copyHeaderFields(f, h);
    return h;
}

SwapFileInfo SwapFile::swapFileInfo(QString &fileName)
{
    file.setFileName(fileName);
    vorun::RecordingHeader h = headerOf(*this);
    SwapFileInfo info;
    const int code = vorun::readSummary(file, h, info);
    // Copied back even when the read failed; channelList below changes only with a valid summary
    // and otherwise keeps its earlier entries.
    vorun::copyHeaderFields(h, *this);
    if (info.valid)
        channelList = vorun::channelListOf(channelMask).toList();
    if (code)
        emit swapFileError(code);
    return info;
}

void SwapFile::disposeDialog()
{
    if (!conversionDialog)
        return;
    QProgressDialog *d = conversionDialog;
    // Cleared first, so a second call, such as convert()'s own after a cancel, returns at the test
    // above.
    conversionDialog = nullptr;
    // Hidden at once: the deletion waits for the event loop, which a batch
    // does not return to between its files, so a failed file's dialog would
    // stay on screen until the batch ends.
    d->hide();
    d->deleteLater();
}

void SwapFile::showDialog()
{
    auto *dialog = new ProgressDialog(progressLabel, tr("Cancel"));
    dialog->setWindowTitle(dialogTitle);
    conversionDialog = dialog;
    connect(conversionDialog, &QProgressDialog::canceled, this, [this] {
        disposeDialog();
        canceled = true;
    });
    if (offerStopBatch) {
        connect(dialog->addButton(tr("Stop batch")), &QPushButton::clicked, this, [this] {
            stopBatch = true;
            disposeDialog();
            canceled = true;
        });
    }
    conversionDialog->show();
    conversionDialog->setWindowModality(Qt::WindowModal);
    // The keys go to the dialog, so that Esc cancels, also where the window
    // manager does not hand the focus to a new window.
    conversionDialog->activateWindow();
    QCoreApplication::processEvents();
}

void SwapFile::takePass(const vorun::PassContext &state)
{
    vorun::copyHeaderFields(state.header, *this);
    channelList = state.channelList.toList();
    duration = state.duration;
}

bool SwapFile::convert(QString &fileName, const QString &output, Attributes &attributes)
{
    showDialog();
    Monitor monitor(*this);
    result = vorun::convertRecording(fileName, output, attributes, &monitor);
    takePass(result.pass);
    disposeDialog();
    // A cancel emits no error; the caller finds it in `result`.
    if (!result.ok && !result.canceled)
        emit swapFileError(result.code);
    QCoreApplication::processEvents();
    return result.ok;
}
