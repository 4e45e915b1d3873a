#pragma once
// What a recording looks like on disk, to tell whether it changed since it
// was read: a recording that grows, is rewritten, replaced, deleted or made
// unreadable gives another stamp.

#include <QString>

namespace vorun {

struct FileStamp {
    bool exists = false;
    bool readable = false;
    qint64 size = -1;
    qint64 modifiedNs = 0; // the modification time, in nanoseconds
    quint64 device = 0;
    quint64 inode = 0;    // another file put in its place

    bool operator==(const FileStamp &o) const
    {
        return exists == o.exists && readable == o.readable && size == o.size && modifiedNs == o.modifiedNs
            && device == o.device && inode == o.inode;
    }
    bool operator!=(const FileStamp &o) const { return !(*this == o); }
};

// The stamp of `path`, looked up by the bytes of its name.
FileStamp fileStamp(const QString &path);

} // namespace vorun
