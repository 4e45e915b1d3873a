#pragma once
// The settings and About dialog: the interface language, the program's
// name, version and build date, the maker's links and the toolkit's About
// box. It reports a change of language at once and knows nothing of
// translators or the settings file.

#include <QDialog>
#include <QString>
#include <QStringList>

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

    Ui::SettingsDialog *ui;
};
