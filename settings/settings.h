#pragma once
// The ini file that keeps the window's options, the last folder and the
// interface language from one run to the next:
// ~/Velmorant/<application name>/<application name>.ini

#include <QSettings>
#include <QString>

class Settings : public QSettings
{
public:
    Settings();
    ~Settings() override;

    // Absolute path of fileName inside the application's folder under the
    // home folder. Reads the application name on every call; touches nothing
    // on disk.
    static QString localDataPath(QString fileName);
};
