#pragma once
// Sheet data of numbers deflated as it is rendered: the renderer knows
// which bytes are markup, repeated from cell to cell, and which are the
// digits of a field, so no search for repeats is needed. Markup is sent as
// a copy of its last occurrence, or with the first digits of its field as
// a copy of the same field in the row before when they agree; the digits
// after are literals. Each block of symbols takes Huffman codes made for
// it. The XML is the one renderRows writes, byte for byte.

#include "export/xlsx/deflater.h"
#include "export/xlsx/sheetxml.h"

#include <cstdint>
#include <memory>

namespace SimpleXlsx::detail {

// Whether rows of the log [ops, end) are deflated this way: logs without
// text cells, whose text copies (a stretch of times written as text) a
// search finds better.
bool deflatesAsRendered(const unsigned char *ops, const unsigned char *end);

class RowDeflater {
public:
    RowDeflater();
    ~RowDeflater();
    RowDeflater(const RowDeflater &) = delete;
    RowDeflater &operator=(const RowDeflater &) = delete;

    // Renders [ops, end) from `start` as renderRows does and appends it to
    // out as a piece of a raw deflate stream that ends on a byte boundary
    // without the final block, as Deflater does with last false. crc and
    // xmlBytes: of the XML. False when memory ran out.
    bool deflate(const unsigned char *ops, const unsigned char *end, RenderState start, ByteBuffer &out,
                 std::uint32_t &crc, std::uint64_t &xmlBytes);

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace SimpleXlsx::detail
