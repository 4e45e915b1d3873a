#include "settings/languages.h"

#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

const char *const languageNames[languageCount] = {"English", "Русский", "Українська"};
const char *const languageCodes[languageCount] = {"en", "ru", "uk"};

namespace vorun {

QStringList languageNameList()
{
    QStringList names;
    for (const char *name : languageNames)
        names << QString::fromUtf8(name);
    return names;
}

int validLanguageIndex(int index)
{
    return index >= 0 && index < languageCount ? index : 0;
}

QStringList translationFolders(const QString &executableFolder)
{
    const QDir dir(executableFolder);
    return {dir.absolutePath(),
            QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("../share/vorun-converter/translations")))};
}

bool loadProgramTranslation(QTranslator &translator, const QString &code, const QString &executableFolder)
{
    const QString name = QStringLiteral("vorun-converter_") + code;
    // load() drops the previous content even when it finds nothing.
    for (const QString &folder : translationFolders(executableFolder))
        if (translator.load(name, folder))
            return true;
    return false;
}

bool loadToolkitTranslation(QTranslator &translator, const QString &code)
{
    if (code == QLatin1String("en")) {
        // Loading a name that cannot exist is the one way to empty a
        // QTranslator; English needs the toolkit's built-in texts.
        translator.load(QString());
        return false;
    }
    return translator.load(QStringLiteral("qtbase_") + code, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

} // namespace vorun
