#include "cli/plotcommand.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

const PlotModule *loadPlotModule(QString &problem)
{
    // Where the program itself lies: beside it in a build, in the library
    // folder (VORUN_PLOT_MODULE_DIR, relative to the program's folder) once
    // installed.
    char exe[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    QByteArray folder = n > 0 ? QByteArray(exe, int(n)) : QByteArray();
    folder.truncate(folder.lastIndexOf('/') + 1);
    QStringList tried;
    for (const QByteArray &dir : {folder, folder + QByteArray(VORUN_PLOT_MODULE_DIR) + '/'}) {
        const QByteArray path = dir + kPlotModuleFile;
        if (::access(path.constData(), F_OK) != 0) {
            tried << QFile::decodeName(path);
            continue;
        }
        void *handle = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            problem = QStringLiteral("the plot module could not be loaded: %1").arg(QString::fromLocal8Bit(::dlerror()));
            return nullptr;
        }
        using Entry = const PlotModule *(*)();
        const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vorunPlotModule"));
        if (!entry) {
            problem = QStringLiteral("%1 is no plot module").arg(QFile::decodeName(path));
            return nullptr;
        }
        return entry();
    }
    problem = QStringLiteral("the plot module is missing (%1)").arg(tried.join(QStringLiteral(", ")));
    return nullptr;
}
