#pragma once
// A worksheet part: its head (with the used range), the rows rendered from
// the compact cell log the worksheets write, and its foot.

#include "export/xlsx/xmltext.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace SimpleXlsx::detail {

// The cell log: one op byte, then its operand.
enum Op : unsigned char {
    OpRow = 1,       // a row of default height
    OpRowHeight = 2, // a row; double height
    OpRowEnd = 3,
    OpNumber = 4,    // double
    OpText = 5,      // uint32 length, then the UTF-8 bytes
    OpStyledNumber = 6, // uint8 style index, then double
    OpNumbers = 7,   // uint8 count (1 to 255), then that many doubles
};

// Reads the log [ops, end) in order and hands each entry to `to`:
// to.row(height) (0 for the default height), to.rowEnd(), to.number(value,
// style) (style 0 for the default; once for each value of an OpNumbers),
// to.text(bytes, length), which returns whether to read on. False where it
// stopped early: after a text it was told to, or at a byte no entry starts
// with.
template <class To>
inline bool readLog(const unsigned char *ops, const unsigned char *end, To &to)
{
    // Rows of either kind share one call of row(), and OpNumber and
    // OpStyledNumber one of number(): with a call more, the compiler left
    // the row deflater's handlers (or what they call) out of line.
    while (ops < end) {
        const unsigned char op = *ops++;
        double v;
        switch (op) {
        case OpRow:
        case OpRowHeight:
            v = 0;
            if (op == OpRowHeight) {
                std::memcpy(&v, ops, 8);
                ops += 8;
            }
            to.row(v);
            break;
        case OpRowEnd:
            to.rowEnd();
            break;
        case OpNumbers: {
            const unsigned n = *ops++;
            for (unsigned k = 0; k < n; ++k, ops += 8) {
                std::memcpy(&v, ops, 8);
                to.number(v, 0);
            }
            break;
        }
        case OpNumber:
        case OpStyledNumber: {
            unsigned style = 0;
            if (op == OpStyledNumber)
                style = *ops++;
            std::memcpy(&v, ops, 8);
            ops += 8;
            to.number(v, style);
            break;
        }
        case OpText: {
            std::uint32_t n;
            std::memcpy(&n, ops, 4);
            if (!to.text(reinterpret_cast<const char *>(ops + 4), n))
                return false;
            ops += 4 + std::size_t(n);
            break;
        }
        default: // never written; stop rather than misread the log
            return false;
        }
    }
    return true;
}

// Where a piece of the log starts: the number of the row begun last (0
// before the first) and the cells already in it.
struct RenderState {
    std::uint32_t row = 0;
    std::uint32_t col = 0;
};

// "<c r=\"" and the column letters of the first columns (A .. ZZ), with
// room to store 8 bytes of it at once; later columns are written out.
struct ColumnPrefix {
    char text[12];
    unsigned char len;
};
constexpr std::uint32_t kCachedColumns = 702;
const ColumnPrefix *columnPrefixes();

// The most XML a byte of log renders to: OpRow as <row r="1048576">.
constexpr std::uint64_t kMaxXmlPerLogByte = 17;

// Renders log bytes [ops, end) as sheet data XML into out. Every row and
// every cell carries its reference (<row r="7">, <c r="B7">): readers
// that place cells by it alone find nothing in a cell without one.
void renderRows(const unsigned char *ops, const unsigned char *end, RenderState state, XmlOut &out);

// The part up to and including <sheetData>; the used range is A1 to the
// last column and the last row holding a cell (A1 when there is none).
// widths: (0-based column, width in characters) of columns not of the
// default width.
std::string sheetHead(bool selected, std::uint32_t columns, std::uint32_t lastRow,
                      const std::vector<std::pair<std::uint32_t, double>> &widths = {});
std::string sheetFoot();

} // namespace SimpleXlsx::detail
