#include "recording/mappedcopy.h"

#include <cstdint>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace vorun {

bool copyFromMapping(void *dst, const void *src, std::size_t n)
{
    std::memcpy(dst, src, n);
    return true;
}

void adviseSequential(const void *addr, std::size_t n)
{
    static const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t a = std::uintptr_t(addr);
    const std::uintptr_t start = a & ~(page - 1);
    madvise(reinterpret_cast<void *>(start), n + (a - start), MADV_SEQUENTIAL | MADV_WILLNEED);
}

} // namespace vorun
