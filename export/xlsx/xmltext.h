#pragma once
// XML text of the sheet data: numbers, escaped text, cell references.

#include <cstddef>
#include <cstdint>
#include <string>

namespace SimpleXlsx::detail {

// A buffer that hands its contents to a drain when it runs low. Every
// single write asks for at most kMaxPiece bytes of room first.
class XmlOut {
public:
    static constexpr std::size_t kMaxPiece = 256;
    using Drain = void (*)(void *ctx, const char *data, std::size_t n);

    XmlOut(char *buffer, std::size_t size, Drain drain, void *ctx)
        : begin_(buffer), pos_(buffer), limit_(buffer + size - kMaxPiece), drain_(drain), ctx_(ctx) {}

    char *room() // at least kMaxPiece bytes at the returned position
    {
        if (pos_ > limit_)
            flush();
        return pos_;
    }
    void advance(char *to) { pos_ = to; }
    void flush()
    {
        if (pos_ != begin_)
            drain_(ctx_, begin_, std::size_t(pos_ - begin_));
        pos_ = begin_;
    }
    void put(const char *s, std::size_t n); // any length

private:
    char *begin_;
    char *pos_;
    char *limit_;
    Drain drain_;
    void *ctx_;
};

// Shortest text that reads back as the same double ('.' as decimal point,
// exponent as "E-5" / "E+21"). v must be finite. The text is at most 26
// bytes; the 40 bytes at out may be written.
char *writeNumber(char *out, double v);

// Escapes UTF-8 text for element content (or an attribute value): & < > and
// for attributes ", replacing what XML 1.0 cannot hold (invalid UTF-8,
// C0 controls other than tab and line feed, U+FFFE, U+FFFF) by U+FFFD. A
// carriage return is kept as a character reference.
void escapeText(XmlOut &out, const char *text, std::size_t n, bool attribute = false);
std::string escaped(const std::string &utf8, bool attribute = false);

// Whether element content needs xml:space="preserve" (leading or trailing
// white space).
bool needsPreserve(const char *text, std::size_t n);

// The decimal text of a row number, incremented in place from row to row.
// Past the text there is room for a field's wide stores, as a field's
// text has.
struct RowDigits {
    char text[48];
    int len = 0;
    void set(std::uint32_t row);
    void increment()
    {
        int i = len - 1;
        while (i >= 0 && text[i] == '9')
            text[i--] = '0';
        if (i >= 0) {
            ++text[i];
        } else {
            for (int k = len; k > 0; --k)
                text[k] = text[k - 1];
            text[0] = '1';
            ++len;
        }
    }
};

// Column letters of a 0-based column index (A, B, ..., XFD); returns the end.
char *writeColumn(char *out, std::uint32_t col);

// UTF-8 of Unicode text in wchar_t (UTF-32, or UTF-16 where wchar_t is 16 bits).
std::string utf8Of(const std::wstring &text);

} // namespace SimpleXlsx::detail
