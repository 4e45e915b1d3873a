#pragma once
// The group "Main" of the settings file: the window's conversion options and
// its language index, read at start and written at exit.

#include "recording/attributes.h"
#include "recording/swapfileinfo.h"

class QSettings;

namespace vorun {

// Reads the keys of "Main" into `attributes` and `languageIndex`, each with
// the value the field already holds as its default, so that a missing key
// (or a missing group) leaves its field unchanged. A language index outside
// the language tables becomes 0.
void readMainGroup(QSettings &store, Attributes &attributes, int &languageIndex);

// Writes every key of "Main" and flushes the file at once: relativeTime
// as well as timeFormat, for older copies that know only the former.
void writeMainGroup(QSettings &store, const Attributes &attributes, int languageIndex);

// The separator byte as the one-character text shown and stored (Latin-1),
// and back: the first character of the text as a Latin-1 byte, '?' for a
// character outside Latin-1, 0 for an empty text.
QString separatorText(char separator);
char separatorByte(const QString &text);

} // namespace vorun
