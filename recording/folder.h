#pragma once
// Which files of a folder are recordings: the one rule both faces use.

#include <QStringList>

namespace vorun {

// The recordings directly inside `folder`: files (or links to files) named
// "*.vorun" in any letter case, no sub-folders, as absolute paths in name
// order ignoring case. Empty when the folder holds none or cannot be read.
// Names are taken by their bytes (system/filename.h), so a name the
// locale cannot show is listed too; one that still cannot be held in a
// string (a locale whose encoding does not round-trip) is put into
// `unnamed`, percent-encoded, instead of being skipped silently.
QStringList recordingsInFolder(const QString &folder, QStringList *unnamed = nullptr);

} // namespace vorun
