#include "export/columnwriters.h"

#include "system/modulefile.h"
#include "system/workerpool.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace vorun {

namespace {

std::atomic<const ColumnWriters *> g_writers{nullptr};
std::mutex g_loading;

QString cannotLoad(const QString &reason)
{
    return QCoreApplication::translate("MainWindow", "the HDF5 and MAT writers could not be loaded: %1").arg(reason);
}

} // namespace

void provideColumnWriters(const ColumnWriters *writers)
{
    g_writers.store(writers, std::memory_order_release);
}

const ColumnWriters *columnWriters(QString &problem)
{
    if (const ColumnWriters *w = g_writers.load(std::memory_order_acquire))
        return w;
    // Conversions that run at once load the module once.
    std::lock_guard<std::mutex> lock(g_loading);
    if (const ColumnWriters *w = g_writers.load(std::memory_order_acquire))
        return w;
    QStringList tried;
    const QByteArray path = findModule(kColumnsModuleFile, tried);
    if (path.isEmpty()) {
        problem = cannotLoad(QCoreApplication::translate("MainWindow", "%1 is missing (looked for %2)")
                                 .arg(QLatin1String(kColumnsModuleFile), tried.join(QStringLiteral(", "))));
        return nullptr;
    }
    // Its own copy of the core stays to itself (RTLD_LOCAL, symbols
    // hidden); it stays loaded until the process ends. The module binds
    // its own symbols at once (linked -z now), so that one missing fails
    // here; the libraries it takes along bind theirs lazily, as they would
    // in a program linked to them: binding all of libhdf5's and its forty
    // libraries' at once costs some milliseconds.
    void *handle = ::dlopen(path.constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle) {
        problem = cannotLoad(QString::fromLocal8Bit(::dlerror()));
        return nullptr;
    }
    using Entry = const ColumnWriters *(*)(WorkerPoolShare *);
    const auto entry = reinterpret_cast<Entry>(::dlsym(handle, "vorunColumnWriters"));
    const ColumnWriters *w = entry ? entry(workerPoolShare()) : nullptr;
    if (!w) {
        ::dlclose(handle);
        problem = cannotLoad(QCoreApplication::translate("MainWindow", "%1 is not the writers' module").arg(QFile::decodeName(path)));
        return nullptr;
    }
    g_writers.store(w, std::memory_order_release);
    return w;
}

} // namespace vorun
