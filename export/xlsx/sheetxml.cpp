/*
 * Builds the XML of a worksheet part in three pieces that join in order: sheetHead ends by opening
 * sheetData, renderRows fills it from the cell log, and sheetFoot closes it. readLog decodes the
 * log and calls a Renderer, which keeps the current row digits and column and writes each entry at
 * the room the output offers. Rows may be rendered in separate pieces, as a RenderState tells
 * where each one begins.
 */
#include "export/xlsx/sheetxml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace SimpleXlsx::detail {

namespace {

// The rest of a number cell after its reference (and style): the value, or
// the error #NUM! for NaN and the infinities, which the format cannot hold.
inline char *numberCellEnd(char *p, double v)
{
    // Both branches begin with the quote that closes whichever attribute was written last, the
    // reference or the style.
    if (std::isfinite(v)) {
        std::memcpy(p, "\"><v>", 5);
        p = writeNumber(p + 5, v);
        std::memcpy(p, "</v></c>", 8);
        return p + 8;
    }
    static constexpr char kError[] = "\" t=\"e\"><v>#NUM!</v></c>";
    std::memcpy(p, kError, sizeof kError - 1);
    return p + sizeof kError - 1;
}

// Leaves the reference's quote open, so that the caller can go on with a style, a type or the end
// of the tag.
inline char *cellStart(char *p, std::uint32_t col, const RowDigits &row, const ColumnPrefix *prefixes)
{
    if (col < kCachedColumns) {
        // Copies a fixed 8 bytes but advances by the true length: for column B that is 7, and the
        // row digits then overwrite the spare byte. The row's 12 bytes work the same way.
        std::memcpy(p, prefixes[col].text, 8);
        p += prefixes[col].len;
    } else {
        std::memcpy(p, "<c r=\"", 6);
        p = writeColumn(p + 6, col);
    }
    std::memcpy(p, row.text, 12);
    return p + row.len;
}

} // namespace

const ColumnPrefix *columnPrefixes()
{
    // Filled once, on the first call; initialization of a local static is thread-safe, so
    // renderers on several threads can share the table.
    static const auto table = [] {
        static ColumnPrefix t[kCachedColumns];
        for (std::uint32_t c = 0; c < kCachedColumns; ++c) {
            std::memcpy(t[c].text, "<c r=\"", 6);
            t[c].len = static_cast<unsigned char>(writeColumn(t[c].text + 6, c) - t[c].text);
        }
        return t;
    }();
    return table;
}

namespace {

// renderRows' reader of the log: each entry's XML at the output's room.
struct Renderer {
    XmlOut &out;
    const ColumnPrefix *prefixes;
    RowDigits digits;
    std::uint32_t col;

    void row(double h)
    {
        // The digits hold the row begun last, so they step forward before they are written.
        digits.increment();
        col = 0;
        char *p = out.room();
        std::memcpy(p, "<row r=\"", 8);
        std::memcpy(p + 8, digits.text, 12);
        p += 8 + digits.len;
        // A height of 0, which stands for the default, fails this test, as do NaN and values above
        // 409.5; the row then carries no height.
        if (std::isfinite(h) && h > 0 && h <= 409.5) {
            std::memcpy(p, "\" ht=\"", 6);
            p = writeNumber(p + 6, h);
            std::memcpy(p, "\" customHeight=\"1", 17);
            p += 17;
        }
        std::memcpy(p, "\">", 2);
        out.advance(p + 2);
    }
    void rowEnd()
    {
        char *p = out.room();
        std::memcpy(p, "</row>", 6);
        out.advance(p + 6);
    }
    void number(double v, unsigned style)
    {
        char *p = cellStart(out.room(), col++, digits, prefixes);
        if (style) {
            std::memcpy(p, "\" s=\"", 5);
            p = std::to_chars(p + 5, p + 16, style).ptr;
        }
        out.advance(numberCellEnd(p, v));
    }
    bool text(const char *text, std::uint32_t n)
    {
        char *p = cellStart(out.room(), col++, digits, prefixes);
        if (needsPreserve(text, n)) {
            static constexpr char kOpen[] = "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
            std::memcpy(p, kOpen, sizeof kOpen - 1);
            p += sizeof kOpen - 1;
        } else {
            static constexpr char kOpen[] = "\" t=\"inlineStr\"><is><t>";
            std::memcpy(p, kOpen, sizeof kOpen - 1);
            p += sizeof kOpen - 1;
        }
        out.advance(p);
        escapeText(out, text, n);
        // escapeText has moved the output on, so the earlier pointer is stale and room must be
        // asked for again.
        p = out.room();
        std::memcpy(p, "</t></is></c>", 13);
        out.advance(p + 13);
        return true;
    }
};

} // namespace

void renderRows(const unsigned char *ops, const unsigned char *end, RenderState state, XmlOut &out)
{
    // With row 6 and col 2, a number that comes first becomes cell C6, and the next row entry
    // starts row 7.
    Renderer r{out, columnPrefixes(), RowDigits(), state.col};
    r.digits.set(state.row);
    readLog(ops, end, r);
}

std::string sheetHead(bool selected, std::uint32_t columns, std::uint32_t lastRow,
                      const std::vector<std::pair<std::uint32_t, double>> &widths)
{
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<dimension ref=\"A1";
    // 3 columns and last row 10 give A1:C10; a lone cell stays A1.
    if (columns > 0 && lastRow > 0 && !(columns == 1 && lastRow == 1)) {
        char ref[24];
        char *p = ref;
        *p++ = ':';
        p = writeColumn(p, columns - 1);
        p = std::to_chars(p, ref + sizeof ref, lastRow).ptr;
        s.append(ref, p);
    }
    s += "\"/><sheetViews><sheetView ";
    if (selected)
        s += "tabSelected=\"1\" ";
    s += "workbookViewId=\"0\"/></sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!widths.empty()) {
        std::vector<std::pair<std::uint32_t, double>> sorted(widths);
        // Puts the columns in ascending order, whatever order the widths were set in.
        std::sort(sorted.begin(), sorted.end());
        s += "<cols>";
        for (const auto &w : sorted) {
            // Written as a negated range so that NaN is skipped too.
            if (!(w.second > 0 && w.second <= 255))
                continue;
            // At most 10 + 10 + 7 + 10 + 9 + 40 = 86 bytes are used.
            char text[96]; // writeNumber may write 40 bytes
            char *p = text;
            const std::uint32_t n = w.first + 1;
            std::memcpy(p, "<col min=\"", 10);
            p = std::to_chars(p + 10, text + sizeof text, n).ptr;
            std::memcpy(p, "\" max=\"", 7);
            p = std::to_chars(p + 7, text + sizeof text, n).ptr;
            std::memcpy(p, "\" width=\"", 9);
            p = writeNumber(p + 9, w.second);
            s.append(text, p);
            s += "\" customWidth=\"1\"/>";
        }
        s += "</cols>";
    }
    s += "<sheetData>";
    return s;
}

std::string sheetFoot()
{
    return "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
           "header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

} // namespace SimpleXlsx::detail
