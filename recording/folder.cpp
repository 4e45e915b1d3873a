#include "recording/folder.h"

#include <QDir>
#include <QFileInfo>

namespace vorun {

QStringList recordingsInFolder(const QString &folder)
{
    // Name filters match without regard to case.
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QStringList{QStringLiteral("*.vorun")}, QDir::Files,
                                                    QDir::Name | QDir::IgnoreCase);
    QStringList out;
    out.reserve(entries.size());
    for (const QFileInfo &e : entries)
        out << e.absoluteFilePath();
    return out;
}

} // namespace vorun
