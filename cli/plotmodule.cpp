/*
 * Turns the module's file into a table of function pointers by search, dlopen and symbol lookup,
 * each step with its own failure message.
 */
#include "cli/plotcommand.h"
#include "system/modulefile.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

#include <dlfcn.h>

const PlotModule *loadPlotModule(QString &problem)
{
    QStringList tried;
    const QByteArray path = vorun::findModule(kPlotModuleFile, tried);
    if (path.isEmpty()) {
        problem = QStringLiteral("the plot module is missing (%1)").arg(tried.join(QStringLiteral(", ")));
        return nullptr;
    }
    // RTLD_NOW resolves every function here, so a missing symbol fails with a message instead of
    // ending the run mid-drawing.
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
    // The handle stays open: the table is a static inside the module and points to its code.
    return entry();
}
