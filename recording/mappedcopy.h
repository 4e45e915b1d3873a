#pragma once
// Copying bytes out of a mapping of the recording. A recording that shrinks
// while it is mapped makes pages past its new end fault; every read of the
// record area goes through here so that such a fault becomes a failed read.

#include <cstddef>

class QFile;

namespace vorun {

// Opens a recording read-only for mapping, by the bytes of its name
// (system/filename.h): a name that the locale cannot show is opened
// through a descriptor, which leaves `file` without a name until the caller
// sets it again after closing. Only a regular file (or a link to one) is opened:
// a FIFO would block the open until a writer appears, and a device or a
// folder cannot be mapped.
bool openRecording(QFile &file);

// Copies n bytes; false when the source could not be read.
bool copyFromMapping(void *dst, const void *src, std::size_t n);

// Tells the kernel the mapping will be read once, front to back.
void adviseSequential(const void *addr, std::size_t n);

// Hands back the whole pages of [from, to) of a mapping that a pass has read
// and left behind, so that memory stays flat however long the recording.
void releasePages(const void *from, const void *to);

} // namespace vorun
