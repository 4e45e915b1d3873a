#include "settings/settingsdialog.h"
#include "ui_settingsdialog.h"

#include "res/resources.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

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
}

SettingsDialog::~SettingsDialog()
{
    delete ui;
}

void SettingsDialog::setLanguages(QStringList names, int current)
{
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
    }
}
