/*
 * Builds an output's path from its recording's and tells when that path must not be written. The
 * checks ask the file system rather than compare spellings, so two different paths to one file are
 * still recognised.
 */
#include "export/outputname.h"

#include "system/filename.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <sys/stat.h>

namespace vorun {

QString outputPathFor(const QString &recording, OutputFormat format, const QString &outputDir)
{
    const QFileInfo info(recording);
    QString folder = outputDir.isEmpty() ? info.path() : outputDir;
    // "elsewhere/" gives elsewhere/r.csv, not elsewhere//r.csv.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // The root becomes an empty folder before the slash is added: "/" gives "/r.csv", not
    // "//r.csv".
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + info.completeBaseName()
        + QLatin1Char('.') + QLatin1String(formatKey(format));
}

bool isSameFile(const QString &recording, const QString &output)
{
    // The output's name is never followed (a link there is replaced), so
    // only the recording's own directory entry at that name matters.
    struct stat in, out;
    // A name that cannot be looked up, such as an output not yet written, makes this false.
    return ::stat(encodeFileName(recording).constData(), &in) == 0
        && ::lstat(encodeFileName(output).constData(), &out) == 0
        && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

QString forbiddenOutputReason(const QString &recording, const QString &output)
{
    struct stat st;
    // Because of lstat, a link to a folder does not count as a folder.
    if (::lstat(encodeFileName(output).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QCoreApplication::translate("MainWindow", "a folder has the output's name");
    if (isSameFile(recording, output))
        return QCoreApplication::translate("MainWindow", "the output would replace the recording");
    return QString();
}

const char *imageFormatOf(const QString &path)
{
    // The dot must be there: "a.PNG" gives "png", "apng" gives nullptr.
    for (const char *format : {"png", "svg", "pdf"})
        if (path.endsWith(QLatin1Char('.') + QLatin1String(format), Qt::CaseInsensitive))
            return format;
    return nullptr;
}

} // namespace vorun
