#pragma once
// A worksheet part: its head (with the used range), the rows rendered from
// the compact cell log the worksheets write, and its foot.

#include "export/xlsx/xmltext.h"

#include <cstdint>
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

// Where a piece of the log starts: the number of the row begun last (0
// before the first).
struct RenderState {
    std::uint32_t row = 0;
};

// The most XML a byte of log renders to: OpRow as <row r="1048576">.
constexpr std::uint64_t kMaxXmlPerLogByte = 17;

// Renders log bytes [ops, end) as sheet data XML into out. Rows carry
// their number; cells do not: each takes the column after the cell before
// it in its row (the first column A), which the format allows and Excel,
// LibreOffice and openpyxl follow, and which spares the deflater about a quarter of
// the sheet's text.
void renderRows(const unsigned char *ops, const unsigned char *end, RenderState state, XmlOut &out);

// The part up to and including <sheetData>; the used range is A1 to the
// last column and the last row holding a cell (A1 when there is none).
// widths: (0-based column, width in characters) of columns not of the
// default width.
std::string sheetHead(bool selected, std::uint32_t columns, std::uint32_t lastRow,
                      const std::vector<std::pair<std::uint32_t, double>> &widths = {});
std::string sheetFoot();

} // namespace SimpleXlsx::detail
