#include "export/xlsx/xmltext.h"

#include "export/shortestdecimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace SimpleXlsx::detail {

void RowDigits::set(std::uint32_t row)
{
    len = int(std::to_chars(text, text + sizeof text, row).ptr - text);
}

void XmlOut::put(const char *s, std::size_t n)
{
    while (n) {
        char *p = room();
        // Pieces keep within what room guarantees: 600 bytes go as 256, 256 and 88.
        const std::size_t k = n < kMaxPiece ? n : kMaxPiece;
        std::memcpy(p, s, k);
        advance(p + k);
        s += k;
        n -= k;
    }
}

namespace {

// The text to_chars writes, with the exponent as spreadsheets write it.
char *writeNumberSlowly(char *out, double v)
{
    char *end = std::to_chars(out, out + 32, v).ptr;
    // to_chars writes exponents as "e-05" (two or three digits, so the 'e'
    // is 4 or 5 from the end); spreadsheets write "E-5".
    char *e;
    if (end - out >= 5 && end[-4] == 'e')
        e = end - 4;
    else if (end - out >= 6 && end[-5] == 'e')
        e = end - 5;
    else
        return end;
    *e++ = 'E';
    char *digits = e + 1; // after the sign
    char *first = digits;
    while (first + 1 < end && *first == '0')
        ++first;
    if (first != digits) {
        const std::size_t n = std::size_t(end - first);
        std::memmove(digits, first, n);
        end = digits + n;
    }
    return end;
}

// The eight decimal digits of x < 10^8 (leading zeros included) as the
// bytes of a word, the first digit in the lowest byte: both halves of four
// digits split into pairs and the pairs into digits at once, lane by lane.
inline std::uint64_t eightDigits(std::uint32_t x)
{
    const std::uint64_t halves = std::uint64_t(x / 10000) | std::uint64_t(x % 10000) << 32;
    const std::uint64_t high = ((halves * 10486) >> 20) & 0x0000007F0000007Full; // / 100
    const std::uint64_t pairs = high | (halves - 100 * high) << 16;
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full; // / 10
    return (tens | (pairs - 10 * tens) << 8) + 0x3030303030303030ull;
}

constexpr std::uint64_t kPowers[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
};

// The count of decimal digits of 0 < m < 10^17.
inline int digitCount(std::uint64_t m)
{
    const int bits = 64 - __builtin_clzll(m);
    const int guess = (bits * 1233) >> 12; // about log10(2^bits)
    return guess + (m >= kPowers[guess] ? 1 : 0);
}

} // namespace

// The shortest digits come from shortestDecimal, the program's Dragonbox
// (the digits to_chars finds, in a fraction of its time);
// the choice between the fixed and the scientific form is to_chars': the
// shorter one, fixed on a tie, with to_chars' two-digit exponent counted.
// The pieces are copied in fixed sizes, which the buffer's room allows.
char *writeNumber(char *out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    // The sign without a branch: the signs of readings change at random.
    *out = '-';
    char *p = out + (bits >> 63);
    if (!(bits << 1)) { // 0 or -0
        *p++ = '0';
        return p;
    }
    const vorun::ShortestDecimal decimal = vorun::shortestDecimal(std::fabs(v));
    const std::uint64_t m = decimal.significand; // below 10^17
    const int e = decimal.exponent;
    // Four zeros, then the 17 digits of m with leading zeros, then room for
    // copies of 24.
    char buffer[48];
    std::memcpy(buffer, "0000", 4);
    const std::uint64_t low = m % 100000000;
    const std::uint64_t rest = m / 100000000;
    buffer[4] = char('0' + rest / 100000000);
    const std::uint64_t middle = eightDigits(std::uint32_t(rest % 100000000));
    const std::uint64_t last = eightDigits(std::uint32_t(low));
    std::memcpy(buffer + 5, &middle, 8);
    std::memcpy(buffer + 13, &last, 8);
    char *const end = buffer + 21;
    const int n = digitCount(m);
    const char *digits = end - n;

    const int x = n - 1 + e; // the exponent of the first digit
    const int ax = x < 0 ? -x : x;
    const int scientific = n + (n > 1 ? 1 : 0) + 2 + (ax >= 100 ? 3 : 2);
    const int fixed = e >= 0 ? n + e : x >= 0 ? n + 1 : n + 1 - x;
    if (fixed <= scientific) {
        if (e < 0) {
            // Digits, point, digits; below 1 the digits after the zeros
            // before them ("0.", at most three zeros, as it is the shorter
            // form): the same layout, without a branch on the magnitude.
            const int zeros = x < 0 ? -x : 0;
            const int k = n + zeros, point = x + zeros;
            const char *d = end - k;
            std::memcpy(p, d, 24);
            std::memcpy(p + point + 2, d + point + 1, 20); // -e digits, at most n + 3
            p[point + 1] = '.';
            return p + k + 1;
        }
        if (e == 0) {
            std::memcpy(p, digits, 24);
            return p + n;
        }
        // A whole number: below 10^15 it is the digits and zeros (at most
        // five, as it is the shorter form); above, to_chars writes its
        // exact digits.
        if (n + e > 15)
            return writeNumberSlowly(out, v);
        std::memcpy(p, digits, 16);
        std::memcpy(p + n, "00000000", 8);
        return p + n + e;
    }
    p[0] = digits[0];
    p[1] = '.';
    std::memcpy(p + 2, digits + 1, 16);
    p += n > 1 ? n + 1 : 1;
    *p++ = 'E';
    *p++ = x < 0 ? '-' : '+';
    if (ax >= 100)
        *p++ = char('0' + ax / 100);
    if (ax >= 10)
        *p++ = char('0' + ax / 10 % 10);
    *p++ = char('0' + ax % 10);
    return p;
}

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence at s (1..4), or 0 when it is not
// valid or names a character XML cannot hold.
std::size_t validSequence(const unsigned char *s, std::size_t n)
{
    const unsigned c = s[0];
    // 80..BF only continue a sequence, C0 and C1 could only start overlong forms, and F5 upwards
    // lies past U+10FFFF.
    if (c < 0xC2 || c > 0xF4)
        return 0;
    if (c < 0xE0) {
        return n >= 2 && (s[1] & 0xC0) == 0x80 ? 2 : 0;
    }
    if (c < 0xF0) {
        // The length test comes first, so a sequence cut off by the end of the text is not read
        // past it.
        if (n < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80)
            return 0;
        const unsigned cp = ((c & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
        // Below 0x800 the form is overlong: E0 80 80 would decode to 0.
        if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return 0;
        return 3;
    }
    if (n < 4 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80)
        return 0;
    const unsigned cp = ((c & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
    return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
}

} // namespace

void escapeText(XmlOut &out, const char *text, std::size_t n, bool attribute)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
    const unsigned char *end = s + n;
    while (s < end) {
        char *p = out.room();
        // A step starts at offset 247 at the latest and writes at most 6 bytes (&quot;), so it
        // stays within the 256 of room.
        char *const stop = p + XmlOut::kMaxPiece - 8;
        while (s < end && p < stop) {
            const unsigned char c = *s;
            if (c >= 0x80) {
                const std::size_t k = validSequence(s, std::size_t(end - s));
                if (k) {
                    std::memcpy(p, s, k);
                    p += k;
                    s += k;
                } else {
                    std::memcpy(p, kReplacement, 3);
                    p += 3;
                    // Only one byte is skipped, so a bad lead byte cannot swallow valid text after
                    // it; E2 82 at the end of the text gives two replacements.
                    ++s;
                }
                continue;
            }
            ++s;
            switch (c) {
            case '&': std::memcpy(p, "&amp;", 5); p += 5; break;
            case '<': std::memcpy(p, "&lt;", 4); p += 4; break;
            case '>': std::memcpy(p, "&gt;", 4); p += 4; break;
            case '"':
                if (attribute) { std::memcpy(p, "&quot;", 6); p += 6; }
                else *p++ = '"';
                break;
            // A parser would turn a raw carriage return into a line feed.
            case '\r': std::memcpy(p, "&#13;", 5); p += 5; break;
            case '\t':
            case '\n':
                if (attribute) { // attribute values normalise these to spaces
                    std::memcpy(p, c == '\t' ? "&#9;" : "&#10;", c == '\t' ? 4 : 5);
                    p += c == '\t' ? 4 : 5;
                } else {
                    *p++ = char(c);
                }
                break;
            default:
                if (c < 0x20) {
                    std::memcpy(p, kReplacement, 3);
                    p += 3;
                } else {
                    *p++ = char(c);
                }
            }
        }
        out.advance(p);
    }
}

namespace {
void appendToString(void *ctx, const char *data, std::size_t n)
{
    static_cast<std::string *>(ctx)->append(data, n);
}
} // namespace

std::string escaped(const std::string &utf8, bool attribute)
{
    std::string result;
    char buffer[4096];
    XmlOut out(buffer, sizeof buffer, appendToString, &result);
    escapeText(out, utf8.data(), utf8.size(), attribute);
    // XmlOut has no destructor that drains, so without this the tail, or the whole of a short
    // text, would be lost.
    out.flush();
    return result;
}

bool needsPreserve(const char *text, std::size_t n)
{
    // Also keeps text[n - 1] below from reading before the start.
    if (n == 0)
        return false;
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return space(text[0]) || space(text[n - 1]);
}

char *writeColumn(char *out, std::uint32_t col)
{
    char letters[4];
    int n = 0;
    // Letters act as digits 1 to 26 with no zero, hence the - 1 in both steps: col 25 gives Z, col
    // 26 gives AA.
    std::uint32_t c = col + 1;
    while (c) {
        letters[n++] = char('A' + (c - 1) % 26);
        c = (c - 1) / 26;
    }
    // The letters were found last first, so they are copied backwards.
    while (n)
        *out++ = letters[--n];
    return out;
}

std::string utf8Of(const std::wstring &text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = std::uint32_t(text[i]);
        if (sizeof(wchar_t) == 2) {
            cp &= 0xFFFF;
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size()) {
                const std::uint32_t lo = std::uint32_t(text[i + 1]) & 0xFFFF;
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the low half is then
                    // skipped.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
        }
        // Catches surrogates left without a partner, which UTF-8 cannot carry.
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            cp = 0xFFFD;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+20AC becomes E2 82 AC.
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

} // namespace SimpleXlsx::detail
