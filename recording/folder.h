#pragma once
// Which files of a folder are recordings: the one rule both faces use.

#include <QStringList>

namespace vorun {

// The recordings directly inside `folder`: files (or links to files) named
// "*.vorun" in any letter case, no sub-folders, as absolute paths in name
// order ignoring case. Empty when the folder holds none or cannot be read.
QStringList recordingsInFolder(const QString &folder);

} // namespace vorun
