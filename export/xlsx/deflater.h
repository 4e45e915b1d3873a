#pragma once
// Raw deflate of a part in pieces that can be concatenated: every piece but
// the last ends on a byte boundary without the final-block mark, so pieces
// compressed apart (on different threads) join into one valid stream.
// Backed by ISA-L's fast level 1, which measured several times faster than
// zlib at a similar size on sheet XML.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace SimpleXlsx::detail {

// A growable byte buffer without zero-filling.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    unsigned char *data() const { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    void clear() { size_ = 0; }
    void resize(std::size_t n) { reserve(n); size_ = n; }
    void reserve(std::size_t n);
    void append(const void *p, std::size_t n);

private:
    unsigned char *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

class Deflater {
public:
    Deflater();
    ~Deflater();
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    // Starts a piece whose compressed bytes are appended to out.
    void begin(ByteBuffer &out, bool last);
    // Feeds uncompressed bytes; keeps the CRC-32 and the count.
    bool feed(const void *data, std::size_t n);
    // Ends the piece (byte-aligned, or the final block when last).
    bool end();

    std::uint32_t crc() const { return crc_; }
    std::uint64_t bytesIn() const { return in_; }

    // Compresses a whole buffer as one piece.
    static bool compress(const void *data, std::size_t n, bool last, ByteBuffer &out,
                         std::uint32_t &crc);

private:
    bool run(bool finishing);
    struct State;
    std::unique_ptr<State> s_;
    ByteBuffer *out_ = nullptr;
    std::uint32_t crc_ = 0;
    std::uint64_t in_ = 0;
    bool last_ = false;
};

// CRC-32 of a + b from the CRCs of both and the length of b.
std::uint32_t crcCombine(std::uint32_t a, std::uint32_t b, std::uint64_t lengthB);

} // namespace SimpleXlsx::detail
