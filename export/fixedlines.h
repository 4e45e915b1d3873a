#pragma once
// Lines of four-decimal numbers, the CSV's usual rows: every cell of a line
// (the time stamp in seconds, then the values) in formatFixed4's text,
// followed by the separator, the last one by a line feed. Where the
// processor has the vector instructions for it, several cells are formatted
// at once (eight with AVX-512, four with AVX2); the text is the same byte
// for byte.

#include "export/fixedformat.h"

#include <cstddef>
#include <cstdint>

namespace vorun {

struct Fixed4Lines {
    int perLine = 1; // cells of a line: the time stamp, then the values
    char mark = '.'; // in place of the decimal point
    char sep[2] = {',', ' '};
    int sepLen = 2; // 1 or 2 bytes of sep between the cells
    // Values (not the time stamps) other than zero below this magnitude
    // are written as zero, and counted.
    double shownFrom = 0.5e-4;
};

// Which way writeFixed4Cells goes: the fastest this processor has, one of
// the vector ways by name (for the tests and the benchmark), or one cell
// after another with formatFixed4 (the reference, and the way of
// processors without the vector instructions). A vector way the processor
// lacks is the scalar one.
enum class Fixed4Path { Fastest, Avx512, Avx2, Scalar };

// True when the path formats cells by its own instructions here (Fastest:
// several cells at once; Scalar: always).
bool fixed4PathAvailable(Fixed4Path path);

// Most bytes writeFixed4Cells writes past its limit.
constexpr std::size_t kFixed4CellsSlack = 8 * (kMaxFixed4Chars + 2) + 64;

// Writes cells [from, to) of lines laid end to end (cell i is cell
// i % perLine of its line, the doubles in memory order, not necessarily
// aligned) from out on, and stops early, at a cell `next` that it returns
// (to when done), as soon as it has passed limit; room past limit:
// kFixed4CellsSlack bytes, which may be overwritten. Returns the end of the
// text. zeros counts the values written as zero that are not zero.
char *writeFixed4Cells(const Fixed4Lines &lines, const void *cells, std::size_t from, std::size_t to,
                       char *out, const char *limit, std::size_t &next, std::int64_t &zeros,
                       Fixed4Path path = Fixed4Path::Fastest);

} // namespace vorun
