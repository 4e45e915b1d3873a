#pragma once
// The settings and About dialog: the interface language, where outputs are
// written, the program's name, version and build date, the maker's links and
// the toolkit's About box. It reports a change of language at once and knows
// nothing of translators or the settings file.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

namespace Ui {
class SettingsDialog;
}

class SettingsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget *parent = nullptr);
    ~SettingsDialog() override;

    // Appends `names` to the language list, then makes entry `current` the
    // current one.
    void setLanguages(QStringList names, int current);

    // The output folder: "" writes beside the recording.
    void setOutputFolder(const QString &folder);
    QString outputFolder() const;
    // Where a typed output folder is: the window's working folder is
    // wherever the desktop started it, so a relative folder, and "~", are
    // taken in the home folder instead.
    static QString resolvedFolder(const QString &typed);

    // The folder chooser of "..." (start folder; the chosen folder or "")
    // and the desktop hand-off of the links (false when nothing can show
    // them), replaceable so that the dialog can be driven without a user.
    using FolderChooser = std::function<QString(QWidget *, const QString &)>;
    using LinkOpener = std::function<bool(const QUrl &)>;
    void setFolderChooser(FolderChooser chooser) { folderChooser = std::move(chooser); }
    void setLinkOpener(LinkOpener opener) { linkOpener = std::move(opener); }

    // "1.0.1 (Feb 11 2022)": the application version and the build date.
    static QString versionLine();
    static QString copyrightLine();
    // The compiler's build date ("Feb  1 2022") with single spaces.
    static QString buildDate();

signals:
    void languageChanged(int index);

protected:
    void changeEvent(QEvent *event) override;

private:
    void setCodeLines();
    void chooseOutputFolder();
    void showResolvedFolder();
    void openLink(const QString &link);
    // The one message the dialog shows: a link the desktop could not open.
    void setMessageText();

    FolderChooser folderChooser;
    LinkOpener linkOpener;

    Ui::SettingsDialog *ui;
};
