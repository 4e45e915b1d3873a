#pragma once
// Copying bytes out of a mapping of the recording. A recording that shrinks
// while it is mapped makes pages past its new end fault; every read of the
// record area goes through here so that such a fault becomes a failed read.

#include <cstddef>

namespace vorun {

// Copies n bytes; false when the source could not be read.
bool copyFromMapping(void *dst, const void *src, std::size_t n);

// Tells the kernel the mapping will be read once, front to back.
void adviseSequential(const void *addr, std::size_t n);

} // namespace vorun
