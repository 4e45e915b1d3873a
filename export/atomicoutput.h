#pragma once
// The one way an output file is written: the data goes into a temporary
// file in the output's folder, and only a complete, synced file takes the
// output's name, in one rename. Until then an earlier file of that name is
// untouched; an output that is abandoned (failure, cancel, a signal) leaves
// nothing behind.
//
//   AtomicOutput out(target);
//   if (const ErrorCode e = out.open()) return e;   // 3: cannot be made here
//   ... write out.device() (or out.handle()) ...
//   if (canceled) return;                            // the destructor abandons
//   return out.commit();                             // 0, 6 or 4
//
// For a library that opens its file by name (HDF5, MAT), ask for a named
// temporary and hand it temporaryPath():
//
//   AtomicOutput out(target, AtomicOutput::Named);
//   out.open();
//   lib_create(out.temporaryPath().constData());     // the library writes and closes
//   out.commit();
//
// The temporary has no name at all where the file system allows it
// (O_TMPFILE); otherwise, and in Named mode, it is a short hidden name of
// fixed length, ".vorun-" + 12 hex digits from the target's name + "-" + a
// digit + ".part" (26 bytes), so a target name of the longest length a
// folder holds still works. A writer holds a lock on its temporary; one
// without a lock was left by a killed run (SIGKILL) and is removed by the
// next run of the same output. Any other name is never taken for anything.
//
// An existing link at the target's name is replaced by the new file, never
// followed. An existing regular file gives its mode to the new one, and
// when the process runs as root its owner and group too. An existing file
// the user may not write (mode 444 for someone else than root) is refused
// at open(), as is a folder at the target's name, a name longer than the
// folder's file system allows, and another user's file at the name in a
// sticky folder where the user may not replace it. The temporary that
// replaces an earlier file takes the target-derived name too before its
// rename, so a run killed between the two leaves what the next one removes.
// The last reference to a large earlier file goes on a short thread of its
// own, where the kernel frees its cached pages and blocks while the commit
// goes on.

#include "recording/format.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

namespace vorun {

class AtomicOutput {
public:
    enum Kind {
        Unnamed, // the temporary has no name where the file system allows
        Named,   // the temporary always has a name: temporaryPath()
    };

    explicit AtomicOutput(const QString &target, Kind kind = Unnamed);
    ~AtomicOutput(); // abandons an output that was not committed
    AtomicOutput(const AtomicOutput &) = delete;
    AtomicOutput &operator=(const AtomicOutput &) = delete;

    // Creates the temporary. CantCreateOutputFile when the target cannot be
    // written: no such folder, a folder not writable, a folder or an
    // unwritable file at the target's name.
    ErrorCode open();
    // Why open() refused, where the code alone does not tell: a name longer
    // than the file system allows, another user's file at the name in a
    // sticky folder (translated in context "MainWindow"); empty otherwise.
    const QString &refusal() const { return refusal_; }

    // The temporary, open for writing (unbuffered) at offset 0.
    QFile &device() { return device_; }
    int handle() const { return fd_; }
    // Named mode: the temporary's path as bytes for the system's open();
    // empty otherwise.
    QByteArray temporaryPath() const;

    // Syncs the data, gives it the kept mode and owner and puts it in the
    // target's place. FailedToWrite when the data could not be written or
    // synced, CantSaveFile when it could not take the target's name; the
    // earlier file then stays. After commit() the object holds nothing.
    ErrorCode commit();
    // Throws the temporary away; the earlier file stays.
    void abandon();

    const QString &target() const { return target_; }

    // Removes every named temporary of this process that is not yet
    // committed. Async-signal-safe: for a face whose signal handler ends the
    // process at once instead of letting the conversion unwind.
    static void removeTemporariesNow();

private:
    bool openNamed();
    bool linkInPlace();

    QString target_;
    QString refusal_;
    Kind kind_;
    QByteArray name_;       // the target's last component
    QByteArray folderPath_; // the target's folder as bytes
    int dirFd_ = -1;
    int fd_ = -1;
    int slot_ = -1;         // registry slot of a named temporary
    char tempName_[32] = {};
    bool named_ = false;    // the temporary has tempName_ in the folder
    bool keepMode_ = false;
    mode_t mode_ = 0;
    bool keepOwner_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    QFile device_;
};

} // namespace vorun
