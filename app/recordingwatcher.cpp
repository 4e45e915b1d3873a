#include "app/recordingwatcher.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

RecordingWatcher::RecordingWatcher(QObject *parent)
    : QObject(parent)
    , watcher_(new QFileSystemWatcher(this))
{
    // A recording that grows as the instrument writes it sends news at every
    // write: they are taken together, a look at most every 200 ms.
    delay_.setSingleShot(true);
    delay_.setInterval(200);
    connect(&delay_, &QTimer::timeout, this, &RecordingWatcher::check);
    auto soon = [this] {
        if (!delay_.isActive())
            delay_.start();
    };
    connect(watcher_, &QFileSystemWatcher::fileChanged, this, soon);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, soon);
}

RecordingWatcher::~RecordingWatcher() = default;

void RecordingWatcher::watch(const QString &path)
{
    path_ = path;
    stamp_ = vorun::fileStamp(path);
    rewatch();
}

void RecordingWatcher::rewatch()
{
    const QStringList watched = watcher_->files() + watcher_->directories();
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    if (path_.isEmpty())
        return;
    const QFileInfo info(path_);
    QStringList paths{info.absolutePath()};
    if (stamp_.exists)
        paths << info.absoluteFilePath();
    watcher_->addPaths(paths);
}

bool RecordingWatcher::check()
{
    delay_.stop();
    if (path_.isEmpty())
        return false;
    const vorun::FileStamp now = vorun::fileStamp(path_);
    if (now == stamp_) {
        // A write to another file of the folder, or one that left the
        // stamp as it was.
        return false;
    }
    stamp_ = now;
    rewatch();
    emit changed();
    return true;
}
