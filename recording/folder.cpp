#include "recording/folder.h"

#include "system/filename.h"

#include <QDir>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorun {

namespace {

bool endsWithVorun(const char *name, std::size_t n)
{
    static const char suffix[] = ".vorun";
    constexpr std::size_t k = sizeof suffix - 1;
    if (n < k)
        return false;
    for (std::size_t i = 0; i < k; ++i) {
        char c = name[n - k + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

// The folder as an absolute path, built from the name alone (as the
// toolkit's absolute paths are), with the working folder's own bytes.
QString absoluteFolder(const QString &folder)
{
    if (folder.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(folder);
    char cwd[4096];
    if (!::getcwd(cwd, sizeof cwd))
        return QDir::cleanPath(folder);
    return QDir::cleanPath(decodeFileName(QByteArray(cwd)) + QLatin1Char('/') + folder);
}

} // namespace

QStringList recordingsInFolder(const QString &folder, QStringList *unnamed)
{
    // Listed by their bytes: a name the locale cannot show (cp1251 under
    // UTF-8) is a recording like any other.
    const QByteArray path = encodeFileName(folder);
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return {};
    const int dirFd = ::dirfd(dir);
    QStringList out;
    while (const dirent *e = ::readdir(dir)) {
        const std::size_t n = std::strlen(e->d_name);
        if (!endsWithVorun(e->d_name, n))
            continue;
        struct stat st;
        if (::fstatat(dirFd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue; // a folder, a device, a dangling link
        const QByteArray bytes(e->d_name, int(n));
        const QString name = decodeFileName(bytes);
        if (encodeFileName(name) != bytes) {
            if (unnamed)
                *unnamed << QString::fromLatin1(bytes.toPercentEncoding("/"));
            continue;
        }
        out << name;
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    const QString base = absoluteFolder(folder);
    for (QString &name : out)
        name = base + QLatin1Char('/') + name;
    return out;
}

} // namespace vorun
