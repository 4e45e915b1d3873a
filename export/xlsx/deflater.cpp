/*
 * Compresses bytes to raw deflate through ISA-L and keeps the CRC-32 and length needed to join
 * pieces. A piece goes through begin, feed and end in that order; feed and end both drive run,
 * which appends to the caller's ByteBuffer. compress does the whole sequence for one buffer.
 */
#include "export/xlsx/deflater.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

namespace SimpleXlsx::detail {

ByteBuffer::~ByteBuffer()
{
    std::free(data_);
}

void ByteBuffer::reserve(std::size_t n)
{
    if (n <= capacity_)
        return;
    std::size_t cap = capacity_ ? capacity_ : 4096;
    while (cap < n)
        cap *= 2;
    // The result goes into p first: if realloc fails, data_ still owns the old block and the
    // destructor frees it.
    void *p = std::realloc(data_, cap);
    if (!p)
        throw std::bad_alloc();
    data_ = static_cast<unsigned char *>(p);
    capacity_ = cap;
}

// p must not point into this buffer, since reserve may move the block before the copy.
void ByteBuffer::append(const void *p, std::size_t n)
{
    reserve(size_ + n);
    std::memcpy(data_ + size_, p, n);
    size_ += n;
}

struct Deflater::State {
    isal_zstream z;
    std::vector<unsigned char> levelBuffer = std::vector<unsigned char>(ISAL_DEF_LVL1_DEFAULT);
};

Deflater::Deflater() : s_(new State) {}
Deflater::~Deflater() = default;

void Deflater::begin(ByteBuffer &out, bool last)
{
    // Init resets the stream, so level, buffer and flags are set again after it for each piece.
    isal_deflate_init(&s_->z);
    s_->z.level = 1;
    s_->z.level_buf = s_->levelBuffer.data();
    s_->z.level_buf_size = std::uint32_t(s_->levelBuffer.size());
    s_->z.end_of_stream = 0;
    s_->z.flush = NO_FLUSH;
    out_ = &out;
    crc_ = 0;
    in_ = 0;
    last_ = last;
}

// Runs the compressor until the input is used up (and, when finishing,
// until everything is flushed), growing the output as needed.
bool Deflater::run(bool finishing)
{
    isal_zstream &z = s_->z;
    for (;;) {
        // Input plus an eighth plus 64 KiB: 262144 bytes waiting ask for 360448.
        const std::size_t want = std::size_t(z.avail_in) + (std::size_t(z.avail_in) >> 3) + 65536;
        out_->reserve(out_->size() + want);
        z.next_out = out_->data() + out_->size();
        z.avail_out = std::uint32_t(out_->capacity() - out_->size() > 0xFFFF0000u
                                        ? 0xFFFF0000u
                                        : out_->capacity() - out_->size());
        const std::uint32_t before = z.avail_out;
        if (isal_deflate(&z) != COMP_OK)
            return false;
        out_->resize(out_->size() + (before - z.avail_out));
        if (z.avail_out == 0)
            continue; // output full: more may be pending
        if (z.avail_in > 0)
            continue;
        if (!finishing)
            return true;
        // A last piece is complete once ISA-L reports its end state; for others, spare output
        // space means the flush is out.
        if (last_ ? z.internal_state.state == ZSTATE_END : true)
            return true;
    }
}

bool Deflater::feed(const void *data, std::size_t n)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    crc_ = crc32_gzip_refl(crc_, p, n);
    in_ += n;
    while (n) {
        // avail_in is a 32-bit count, so larger input goes in slices of at most 1 GiB.
        const std::size_t k = n > (1u << 30) ? (1u << 30) : n;
        s_->z.next_in = const_cast<unsigned char *>(p);
        s_->z.avail_in = std::uint32_t(k);
        if (!run(false))
            return false;
        p += k;
        n -= k;
    }
    return true;
}

bool Deflater::end()
{
    s_->z.next_in = nullptr;
    s_->z.avail_in = 0;
    // The sync flush pads to a byte boundary, so the next piece can follow directly.
    if (last_)
        s_->z.end_of_stream = 1;
    else
        s_->z.flush = SYNC_FLUSH;
    return run(true);
}

bool Deflater::compress(const void *data, std::size_t n, bool last, ByteBuffer &out, std::uint32_t &crc)
{
    // The compressor's state is large; one per thread serves every part.
    static thread_local Deflater d;
    d.begin(out, last);
    const bool ok = d.feed(data, n) && d.end();
    crc = d.crc();
    return ok;
}

// b's bytes must follow a's, so the order of the arguments matters. This relies on ISA-L's gzip
// CRC being the same as zlib's.
std::uint32_t crcCombine(std::uint32_t a, std::uint32_t b, std::uint64_t lengthB)
{
    return std::uint32_t(crc32_combine64(a, b, z_off64_t(lengthB)));
}

} // namespace SimpleXlsx::detail
