/*
 * Builds the dialog from its form and connects the widgets to the code. The output folder is kept
 * only in the radio buttons and the line edit: setOutputFolder writes them, outputFolder reads
 * them, and the label with the resolved path is worked out again from them on each change.
 * Choosing a folder and opening a link go through replaceable function members, which the
 * constructor first points at the desktop's own. Texts made in code are set again after a language
 * change.
 */
#include "settings/settingsdialog.h"
#include "ui_settingsdialog.h"

#include "res/resources.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

SettingsDialog::SettingsDialog(QWidget *parent)
    : QDialog(parent)
{
    vorun::initResources();
    ui = new Ui::SettingsDialog;
    ui->setupUi(this);
    setCodeLines();
    connect(ui->comboBoxLanguages, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { emit languageChanged(index); });
    connect(ui->btnQt, &QPushButton::clicked, this, [this]() { QMessageBox::aboutQt(this, QStringLiteral("Qt")); });
    connect(ui->pushButtonClose, &QPushButton::clicked, this, &QDialog::accept);

    // tr runs when the chooser is opened, so its title follows the language current at that
    // moment.
    folderChooser = [](QWidget *parentWidget, const QString &start) {
        return QFileDialog::getExistingDirectory(parentWidget, tr("Choose the output folder"), start);
    };
    linkOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    ui->labelMessage->hide();
    // toggled fires only on a change, so the starting state is set by hand.
    ui->lineEditOutputFolder->setEnabled(false);
    connect(ui->radioButtonInto, &QRadioButton::toggled, ui->lineEditOutputFolder, &QLineEdit::setEnabled);
    ui->labelResolvedFolder->hide();
    connect(ui->radioButtonInto, &QRadioButton::toggled, this, &SettingsDialog::showResolvedFolder);
    connect(ui->lineEditOutputFolder, &QLineEdit::textChanged, this, &SettingsDialog::showResolvedFolder);
    connect(ui->toolButtonOutputFolder, &QToolButton::clicked, this, &SettingsDialog::chooseOutputFolder);
    for (QLabel *link : {ui->label_HomeLink, ui->label_7})
        connect(link, &QLabel::linkActivated, this, &SettingsDialog::openLink);
}

QString SettingsDialog::resolvedFolder(const QString &typed)
{
    // With home /home/u, "~/out" and "out" both give /home/u/out, while an absolute path is only
    // cleaned. "~ann/x" is not expanded: it is a folder named "~ann" under home. An empty text
    // gives home itself, so callers test for empty first.
    QString folder = QDir::fromNativeSeparators(typed);
    if (folder == QLatin1String("~") || folder.startsWith(QLatin1String("~/")))
        folder = QDir::homePath() + folder.mid(1);
    return QDir::cleanPath(QDir::home().absoluteFilePath(folder));
}

void SettingsDialog::setOutputFolder(const QString &folder)
{
    ui->lineEditOutputFolder->setText(QDir::toNativeSeparators(folder));
    (folder.isEmpty() ? ui->radioButtonBeside : ui->radioButtonInto)->setChecked(true);
}

QString SettingsDialog::outputFolder() const
{
    // "Into" with a blank field counts as no folder, the same as "beside".
    const QString text = ui->lineEditOutputFolder->text().trimmed();
    if (!ui->radioButtonInto->isChecked() || text.isEmpty())
        return QString();
    return resolvedFolder(text);
}

void SettingsDialog::showResolvedFolder()
{
    // Where a relative folder or one under "~" goes, which the text alone
    // does not say; an absolute folder says it itself.
    const QString resolved = outputFolder();
    const QString typed = QDir::cleanPath(QDir::fromNativeSeparators(ui->lineEditOutputFolder->text().trimmed()));
    // "/tmp/out/" cleans to the path it resolves to, so the label stays hidden; "out" does not,
    // and the label shows.
    const bool show = !resolved.isEmpty() && resolved != typed;
    ui->labelResolvedFolder->setText(show ? QStringLiteral("\u2192 ") + QDir::toNativeSeparators(resolved) : QString());
    ui->labelResolvedFolder->setVisible(show);
}

void SettingsDialog::chooseOutputFolder()
{
    const QString start = ui->lineEditOutputFolder->text().trimmed();
    const QString folder = folderChooser(this, start.isEmpty() ? QDir::homePath() : resolvedFolder(start));
    // An empty answer means the chooser was cancelled and leaves the fields alone; a chosen folder
    // also selects "Into".
    if (!folder.isEmpty())
        setOutputFolder(folder);
}

void SettingsDialog::openLink(const QString &link)
{
    const bool opened = linkOpener(QUrl(link));
    ui->labelMessage->setVisible(!opened);
    setMessageText();
}

void SettingsDialog::setMessageText()
{
    // The label takes markup, so a translation holding "<" or "&" has to be escaped.
    ui->labelMessage->setText(QStringLiteral("<font color='red'>%1</font>")
                                  .arg(tr("Can't open the link (no web browser found)").toHtmlEscaped()));
}

SettingsDialog::~SettingsDialog()
{
    // Only the struct of pointers is freed here; the widgets are children of the dialog and go
    // with it.
    delete ui;
}

void SettingsDialog::setLanguages(QStringList names, int current)
{
    // Filling an empty list makes entry 0 current, so a connected listener gets languageChanged(0)
    // first and then, for a `current` of 2, languageChanged(2).
    ui->comboBoxLanguages->insertItems(ui->comboBoxLanguages->count(), names);
    ui->comboBoxLanguages->setCurrentIndex(current);
}

QString SettingsDialog::buildDate()
{
    // __DATE__ pads a one-digit day with a space ("Feb  1 2022").
    return QString::fromLatin1(__DATE__).simplified();
}

QString SettingsDialog::versionLine()
{
    return QStringLiteral("%1 (%2)").arg(QCoreApplication::applicationVersion(), buildDate());
}

QString SettingsDialog::copyrightLine()
{
    // The year ends the date, so four characters from the right give it for one-digit and
    // two-digit days alike.
    return QStringLiteral("Copyright \u00A9 %1 Velmorant").arg(buildDate().right(4));
}

void SettingsDialog::setCodeLines()
{
    ui->label_Copyright->setText(copyrightLine());
    ui->label_VersionNumber->setText(versionLine());
}

void SettingsDialog::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // Re-applying the form texts may put the placeholders back.
        ui->label_VersionNumber->setText(versionLine());
        ui->label_Copyright->setText(copyrightLine());
        // Only the text is renewed; whether the message is visible stays as the last link left it.
        setMessageText();
    }
}
