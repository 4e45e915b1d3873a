#include "system/modulefile.h"

#include <QDir>
#include <QFile>

#include <limits.h>
#include <unistd.h>

namespace vorun {

QByteArray findModule(const char *file, QStringList &tried)
{
    // Where the program itself lies, links followed: a copy moved
    // elsewhere without its modules finds none.
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    QByteArray folder = n > 0 ? QByteArray(exe, int(n)) : QByteArray();
    folder.truncate(folder.lastIndexOf('/') + 1);
    for (const QByteArray &dir : {folder, folder + QByteArray(VORUN_MODULE_DIR) + '/'}) {
        const QByteArray path = dir + file;
        if (::access(path.constData(), F_OK) == 0)
            return path;
        tried << QDir::cleanPath(QFile::decodeName(path));
    }
    return QByteArray();
}

} // namespace vorun
