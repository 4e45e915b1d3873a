#pragma once
// Watches the chosen recording on disk: the file and its folder (a file
// replaced by a rename, or deleted and written again, leaves the file's own
// watch behind). changed() is emitted when the recording's stamp (size,
// modification time, which file, readable) is no longer the one taken, and
// check() compares at once, for the moments that cannot wait for the
// watcher's news (Start, Preview, the recording chosen again).

#include "system/filestamp.h"

#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

class RecordingWatcher : public QObject
{
    Q_OBJECT

public:
    explicit RecordingWatcher(QObject *parent = nullptr);
    ~RecordingWatcher() override;

    // Watches `path` from now on and takes its stamp; "" watches nothing.
    void watch(const QString &path);
    const QString &path() const { return path_; }
    const vorun::FileStamp &stamp() const { return stamp_; }

    // True (and changed() emitted) when the recording is no longer as its
    // stamp says; the new stamp is taken.
    bool check();

signals:
    void changed();

private:
    void rewatch();

    QFileSystemWatcher *watcher_ = nullptr;
    QString path_;
    vorun::FileStamp stamp_;
    QTimer delay_;
};
