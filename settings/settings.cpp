/*
 * Opens the program's ini file at a path under the home folder that is built from the application
 * name, so that name must be set before a Settings is constructed.
 */
#include "settings/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

Settings::Settings()
    : QSettings(localDataPath(QCoreApplication::applicationName() + QLatin1String(".ini")),
                QSettings::IniFormat)
{
}

Settings::~Settings() = default;

QString Settings::localDataPath(QString fileName)
{
    const QDir home(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    return home.absoluteFilePath(QLatin1String("Velmorant/") + QCoreApplication::applicationName()
                                 + QLatin1Char('/') + fileName);
}
