#pragma once
// The interface languages: display names (each in its own script, never
// translated) and the codes that name their translation files, indexed in
// parallel by the language index.

#include <QString>
#include <QStringList>

class QTranslator;

constexpr int languageCount = 3;
extern const char *const languageNames[languageCount]; // UTF-8
extern const char *const languageCodes[languageCount];

namespace vorun {

// The three display names in index order, as the settings dialog lists them.
QStringList languageNameList();

// `index` when it names a language, else 0 (English).
int validLanguageIndex(int index);

// Where the program's translation files are looked for, in order: the
// executable's folder, then ../share/vorun-converter/translations beside it,
// where an installed copy keeps them.
QStringList translationFolders(const QString &executableFolder);

// Loads "vorun-converter_<code>" into `translator` from the first folder of
// translationFolders() that holds it. The translator is emptied first; it
// stays empty when no folder has the file (English, or a missing file).
bool loadProgramTranslation(QTranslator &translator, const QString &code, const QString &executableFolder);

// Loads the toolkit's own texts ("qtbase_<code>") from the toolkit's
// translations folder; empties the translator for English.
bool loadToolkitTranslation(QTranslator &translator, const QString &code);

} // namespace vorun
