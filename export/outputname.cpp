#include "export/outputname.h"

#include <QDir>
#include <QFileInfo>

namespace vorun {

QString outputPathFor(const QString &recording, bool xlsx, const QString &outputDir)
{
    const QFileInfo info(recording);
    const QString folder = outputDir.isEmpty() ? info.path() : outputDir;
    return folder + QLatin1Char('/') + info.completeBaseName()
        + (xlsx ? QLatin1String(".xlsx") : QLatin1String(".csv"));
}

bool isSameFile(const QString &recording, const QString &output)
{
    const QFileInfo in(recording), out(output);
    if (!out.exists())
        return false;
    const QString a = in.canonicalFilePath(), b = out.canonicalFilePath();
    return !a.isEmpty() && a == b;
}

bool isForbiddenOutput(const QString &recording, const QString &output)
{
    return isSameFile(recording, output) || QFileInfo(output).isDir();
}

} // namespace vorun
