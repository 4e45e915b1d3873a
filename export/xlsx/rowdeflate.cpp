#include "export/xlsx/rowdeflate.h"

#include "export/xlsx/xmltext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

#include <isa-l/crc.h>

namespace SimpleXlsx::detail {

namespace {

// The deflate format's length and distance codes.
constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                             33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order the code length code's lengths are sent in.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr int kLitLen = 286;
constexpr int kDistances = 30;
constexpr int kMaxMatch = 258;
constexpr std::uint32_t kMaxDistance = 32768;

struct Tables {
    std::uint8_t lengthCode[kMaxMatch + 1];
    std::uint8_t distanceCode[512]; // distances 1..256 at d - 1, the rest at 256 + (d - 1) / 128
    Tables()
    {
        for (int c = 0; c < 29; ++c) {
            const int last = c < 28 ? kLengthBase[c + 1] - 1 : kMaxMatch;
            for (int len = kLengthBase[c]; len <= last; ++len)
                lengthCode[len] = std::uint8_t(c);
        }
        for (int c = 0; c < kDistances; ++c) {
            const int last = c < kDistances - 1 ? kDistanceBase[c + 1] - 1 : int(kMaxDistance);
            for (int d = kDistanceBase[c]; d <= last; ++d) {
                if (d <= 256)
                    distanceCode[d - 1] = std::uint8_t(c);
                else
                    distanceCode[256 + ((d - 1) >> 7)] = std::uint8_t(c);
            }
        }
    }
    int distance(std::uint32_t d) const { return d <= 256 ? distanceCode[d - 1] : distanceCode[256 + ((d - 1) >> 7)]; }
};

const Tables &tables()
{
    static const Tables t;
    return t;
}

// Huffman code lengths of at most `limit` bits for the n symbols of these
// frequencies (0: unused). A code of one symbol gets a second, unused one,
// as inflaters take no incomplete code but for distances.
void codeLengths(const std::uint32_t *frequency, int n, int limit, std::uint8_t *length)
{
    std::uint32_t f[kLitLen];
    std::copy(frequency, frequency + n, f);
    for (;;) {
        std::pair<std::uint32_t, int> leaves[kLitLen];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            length[i] = 0;
            if (f[i])
                leaves[m++] = {f[i], i};
        }
        if (m == 0)
            return;
        if (m == 1) {
            length[leaves[0].second] = 1;
            length[leaves[0].second == 0 ? 1 : 0] = 1;
            return;
        }
        std::sort(leaves, leaves + m);
        // Two queues: the sorted leaves, and the inner nodes in the order
        // they are made (their weights never decrease).
        std::uint64_t weight[2 * kLitLen];
        int parent[2 * kLitLen];
        for (int i = 0; i < m; ++i)
            weight[i] = leaves[i].first;
        int leaf = 0, inner = m;
        for (int k = m; k < 2 * m - 1; ++k) {
            int pick[2];
            for (int &p : pick) {
                if (leaf < m && (inner >= k || weight[leaf] <= weight[inner]))
                    p = leaf++;
                else
                    p = inner++;
            }
            weight[k] = weight[pick[0]] + weight[pick[1]];
            parent[pick[0]] = parent[pick[1]] = k;
        }
        int depth[2 * kLitLen];
        depth[2 * m - 2] = 0;
        int deepest = 0;
        for (int k = 2 * m - 3; k >= 0; --k) {
            depth[k] = depth[parent[k]] + 1;
            if (k < m)
                deepest = std::max(deepest, depth[k]);
        }
        if (deepest <= limit) {
            for (int i = 0; i < m; ++i)
                length[leaves[i].second] = std::uint8_t(depth[i]);
            return;
        }
        // Too deep: flatter frequencies, until the tree fits.
        for (int i = 0; i < n; ++i)
            if (f[i])
                f[i] = (f[i] >> 1) | 1;
    }
}

// Canonical codes of these lengths, bit-reversed for sending least
// significant bit first.
void codesOf(const std::uint8_t *length, int n, std::uint16_t *code)
{
    int count[16] = {};
    for (int i = 0; i < n; ++i)
        ++count[length[i]];
    count[0] = 0;
    int next[16] = {};
    int c = 0;
    for (int bits = 1; bits < 16; ++bits) {
        c = (c + count[bits - 1]) << 1;
        next[bits] = c;
    }
    for (int i = 0; i < n; ++i) {
        const int len = length[i];
        if (!len) {
            code[i] = 0;
            continue;
        }
        int v = next[len]++, r = 0;
        for (int b = 0; b < len; ++b, v >>= 1)
            r = (r << 1) | (v & 1);
        code[i] = std::uint16_t(r);
    }
}

// Bits to the output, least significant first: gathered in a word of
// which whole bytes are stored after every few codes (at most 56 bits
// between two stores).
struct Bits {
    unsigned char *p = nullptr;
    std::uint64_t acc = 0;
    int n = 0;
    void add(std::uint32_t value, int bits)
    {
        acc |= std::uint64_t(value) << n;
        n += bits;
    }
    void store()
    {
        std::memcpy(p, &acc, 8);
        p += n >> 3;
        acc >>= n & ~7; // n < 64
        n &= 7;
    }
    void put(std::uint32_t value, int bits)
    {
        add(value, bits);
        store();
    }
    void align()
    {
        store();
        if (n) {
            *p++ = static_cast<unsigned char>(acc);
            acc = 0;
            n = 0;
        }
    }
};

// Whether n bytes at a and b agree: words of 8 (the last one overlapping),
// as the markup compared is mostly 8 to 24 bytes.
inline bool sameBytes(const unsigned char *a, const unsigned char *b, std::size_t n)
{
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }
    std::uint64_t x, y;
    for (std::size_t i = 0; i + 8 < n; i += 8) {
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return false;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
}

// A block holds the symbols of this much XML (and at most a markup run and
// a field more).
constexpr std::size_t kBlockText = 1 << 16;
constexpr std::size_t kTextRoom = kBlockText + 1024;
constexpr std::size_t kMaxMarkup = 240; // below kMaxMatch
constexpr int kTrackedFields = 31;      // the row number and two of each of the first 15 cells
constexpr int kMaxTrackedMarkup = 64;
constexpr int kMaxFieldText = 32;

} // namespace

struct RowDeflater::State {
    // The XML of the block, summed into the CRC once the block is sent.
    unsigned char text[kTextRoom + 64];
    std::size_t textUsed = 0;
    std::uint64_t done = 0; // XML bytes of the blocks before
    std::uint32_t crc = 0;

    // The block's symbols: a run of literals of the text (offset, count),
    // or a copy (1 << 31 | length, distance).
    struct Item {
        std::uint32_t a;
        std::uint32_t b;
    };
    Item items[kTextRoom];
    std::size_t count = 0;

    // Markup since the last field: its start in text.
    std::size_t markupLen = 0;
    std::size_t markupFrom = 0;

    // Each markup text's last place, by a hash of it (checked in full).
    struct Seen {
        std::uint16_t len = 0;
        unsigned char bytes[kMaxMarkup + 16];
        std::uint64_t at = 0;
    } seen[16];

    // Each tracked field of the row before: its markup, its place and its
    // text.
    struct Field {
        bool valid = false;
        std::uint8_t markupLen = 0;
        std::uint8_t textLen = 0;
        unsigned char markup[kMaxTrackedMarkup];
        char text[kMaxFieldText + 8];
        std::uint64_t at = 0;
    } fields[kTrackedFields];

    ByteBuffer *out = nullptr;
    Bits bits;
    bool ok = true;

    std::uint64_t position() const { return done + textUsed; }
    const unsigned char *markup() const { return text + markupFrom; }

    void reset()
    {
        count = 0;
        textUsed = 0;
        done = 0;
        crc = 0;
        markupLen = 0;
        for (Seen &e : seen)
            e.len = 0;
        for (Field &f : fields)
            f.valid = false;
    }

    void literals(std::size_t from, std::size_t n)
    {
        if (n)
            items[count++] = {std::uint32_t(from), std::uint32_t(n)};
    }
    void copy(std::uint32_t len, std::uint32_t distance) { items[count++] = {0x80000000u | len, distance}; }

    // Before markup or a field's text: where no markup is gathered, a run
    // of it starts here, and the block ends before it once it holds enough
    // text.
    void startRun()
    {
        if (markupLen == 0) {
            if (textUsed >= kBlockText)
                endBlock();
            markupFrom = textUsed;
        }
    }

    // Markup bytes: into the XML, and gathered until the next field.
    void addMarkup(const char *p, std::size_t n)
    {
        if (markupLen + n > kMaxMarkup)
            flushMarkup();
        startRun();
        std::memcpy(text + textUsed, p, n);
        textUsed += n;
        markupLen += n;
    }

    Seen &seenSlot()
    {
        const unsigned char *m = markup();
        const unsigned h = unsigned(markupLen) + m[0] * 7u + m[markupLen - 1] * 13u;
        return seen[h & 15];
    }
    // The gathered markup as a copy of its last occurrence, else literals.
    void flushMarkup()
    {
        if (!markupLen)
            return;
        Seen &e = seenSlot();
        const std::uint64_t at = done + markupFrom;
        if (e.len == markupLen && markupLen >= 3 && at - e.at <= kMaxDistance &&
            sameBytes(e.bytes, markup(), markupLen)) {
            copy(std::uint32_t(markupLen), std::uint32_t(at - e.at));
        } else {
            literals(markupFrom, markupLen);
            e.len = std::uint16_t(markupLen);
            std::memcpy(e.bytes, markup(), markupLen);
        }
        e.at = at;
        markupLen = 0;
    }

    // A field's text after the markup gathered: markup and the first bytes
    // as a copy of the same field of the row before, when its markup was
    // the same and they agree in three bytes or more; else the markup
    // alone as a copy, and the text as literals. p has 8 bytes of room
    // past its n.
    void addField(int index, const char *p, std::size_t n)
    {
        startRun();
        const std::uint64_t at = done + markupFrom;
        const std::size_t from = textUsed;
        std::memcpy(text + textUsed, p, kMaxFieldText);
        textUsed += n;
        bool sent = false;
        if (index < kTrackedFields && markupLen <= kMaxTrackedMarkup && n <= kMaxFieldText) {
            Field &f = fields[index];
            const bool sameMarkup = f.valid && f.markupLen == markupLen && sameBytes(f.markup, markup(), markupLen);
            if (sameMarkup && at - f.at <= kMaxDistance) {
                const std::size_t limit = std::min<std::size_t>(n, f.textLen);
                std::size_t same = 0;
                while (same < limit) {
                    std::uint64_t x, y;
                    std::memcpy(&x, p + same, 8);
                    std::memcpy(&y, f.text + same, 8);
                    if (x != y) {
                        same += std::size_t(__builtin_ctzll(x ^ y) >> 3);
                        break;
                    }
                    same += 8;
                }
                same = std::min(same, limit);
                if (markupLen + same >= 3) {
                    copy(std::uint32_t(markupLen + same), std::uint32_t(at - f.at));
                    literals(from + same, n - same);
                    sent = true;
                    if (markupLen) { // the markup's last place, for copies of it alone
                        Seen &e = seenSlot();
                        if (e.len == markupLen && sameBytes(e.bytes, markup(), markupLen))
                            e.at = at;
                    }
                }
            }
            if (!sameMarkup) {
                f.valid = true;
                f.markupLen = std::uint8_t(markupLen);
                std::memcpy(f.markup, markup(), kMaxTrackedMarkup);
            }
            f.textLen = std::uint8_t(n);
            std::memcpy(f.text, p, kMaxFieldText);
            f.at = at;
        }
        if (!sent) {
            flushMarkup();
            literals(from, n);
        }
        markupLen = 0;
    }

    // Sends the block's symbols with codes made for them, and sums its
    // text into the CRC. Called where no markup is gathered.
    void endBlock()
    {
        if (ok && count)
            sendBlock();
        crc = crc32_gzip_refl(crc, text, textUsed);
        done += textUsed;
        textUsed = 0;
        count = 0;
    }

    void sendBlock()
    {
        const Tables &t = tables();
        // The literals counted in four tables, so that runs of one byte do
        // not wait on one counter.
        std::uint32_t litFrequency[kLitLen] = {}, distFrequency[kDistances] = {};
        std::uint32_t byteCount[4][256] = {};
        for (std::size_t i = 0; i < count; ++i) {
            const Item it = items[i];
            if (it.a >> 31) {
                ++litFrequency[257 + t.lengthCode[it.a & 0x1FF]];
                ++distFrequency[t.distance(it.b)];
            } else {
                const unsigned char *q = text + it.a;
                std::uint32_t k = 0;
                for (; k + 4 <= it.b; k += 4) {
                    ++byteCount[0][q[k]];
                    ++byteCount[1][q[k + 1]];
                    ++byteCount[2][q[k + 2]];
                    ++byteCount[3][q[k + 3]];
                }
                for (; k < it.b; ++k)
                    ++byteCount[0][q[k]];
            }
        }
        for (int c = 0; c < 256; ++c)
            litFrequency[c] = byteCount[0][c] + byteCount[1][c] + byteCount[2][c] + byteCount[3][c];
        litFrequency[256] = 1;
        bool anyDistance = false;
        for (std::uint32_t d : distFrequency)
            anyDistance = anyDistance || d;
        if (!anyDistance)
            distFrequency[0] = 1;
        std::uint8_t litLength[kLitLen], distLength[kDistances], clLength[19];
        std::uint16_t litCode[kLitLen], distCode[kDistances], clCode[19];
        codeLengths(litFrequency, kLitLen, 15, litLength);
        codeLengths(distFrequency, kDistances, 15, distLength);
        int nLit = kLitLen, nDist = kDistances;
        while (nLit > 257 && !litLength[nLit - 1])
            --nLit;
        while (nDist > 1 && !distLength[nDist - 1])
            --nDist;
        std::uint32_t clFrequency[19] = {};
        for (int i = 0; i < nLit; ++i)
            ++clFrequency[litLength[i]];
        for (int i = 0; i < nDist; ++i)
            ++clFrequency[distLength[i]];
        codeLengths(clFrequency, 19, 7, clLength);
        int nCl = 19;
        while (nCl > 4 && !clLength[kCodeLengthOrder[nCl - 1]])
            --nCl;
        codesOf(litLength, kLitLen, litCode);
        codesOf(distLength, kDistances, distCode);
        codesOf(clLength, 19, clCode);
        std::uint32_t literal[256]; // code | length << 16
        for (int c = 0; c < 256; ++c)
            literal[c] = litCode[c] | std::uint32_t(litLength[c]) << 16;

        // Header, lengths and symbols: at most 2 bytes a literal, 6 a copy.
        const std::size_t at = std::size_t(bits.p - out->data());
        try {
            out->reserve(at + 1024 + 2 * textUsed + 6 * count);
        } catch (const std::bad_alloc &) {
            ok = false;
            return;
        }
        // A copy the compiler keeps in registers: the bytes stored could
        // be this state's, as far as it knows.
        Bits b = bits;
        b.p = out->data() + at;
        b.put(0, 1); // not the final block
        b.put(2, 2); // dynamic codes
        b.put(std::uint32_t(nLit - 257), 5);
        b.put(std::uint32_t(nDist - 1), 5);
        b.put(std::uint32_t(nCl - 4), 4);
        for (int i = 0; i < nCl; ++i)
            b.put(clLength[kCodeLengthOrder[i]], 3);
        for (int i = 0; i < nLit; ++i)
            b.put(clCode[litLength[i]], clLength[litLength[i]]);
        for (int i = 0; i < nDist; ++i)
            b.put(clCode[distLength[i]], clLength[distLength[i]]);
        for (std::size_t i = 0; i < count; ++i) {
            const Item it = items[i];
            if (!(it.a >> 31)) {
                // Three literals of at most 15 bits between two stores.
                const unsigned char *q = text + it.a;
                std::uint32_t k = 0;
                for (; k + 3 <= it.b; k += 3) {
                    const std::uint32_t c0 = literal[q[k]], c1 = literal[q[k + 1]], c2 = literal[q[k + 2]];
                    b.add(c0 & 0xFFFF, int(c0 >> 16));
                    b.add(c1 & 0xFFFF, int(c1 >> 16));
                    b.add(c2 & 0xFFFF, int(c2 >> 16));
                    b.store();
                }
                for (; k < it.b; ++k)
                    b.add(literal[q[k]] & 0xFFFF, int(literal[q[k]] >> 16));
                b.store();
                continue;
            }
            const std::uint32_t len = it.a & 0x1FF, distance = it.b;
            const int lc = t.lengthCode[len];
            const int dc = t.distance(distance);
            b.add(litCode[257 + lc], litLength[257 + lc]);
            b.add(len - kLengthBase[lc], kLengthExtra[lc]);
            b.add(distCode[dc], distLength[dc]);
            b.add(distance - kDistanceBase[dc], kDistanceExtra[dc]);
            b.store();
        }
        b.put(litCode[256], litLength[256]);
        bits = b;
        out->resize(std::size_t(bits.p - out->data()));
    }
};

bool deflatesAsRendered(const unsigned char *ops, const unsigned char *end)
{
    // The log read up to its first text cell.
    struct Probe {
        void row(double) {}
        void rowEnd() {}
        void number(double, unsigned) {}
        bool text(const char *, std::uint32_t) { return false; }
    } probe;
    return readLog(ops, end, probe);
}

RowDeflater::RowDeflater() : s_(new State) {}
RowDeflater::~RowDeflater() = default;

bool RowDeflater::deflate(const unsigned char *ops, const unsigned char *end, RenderState start, ByteBuffer &out,
                          std::uint32_t &crc, std::uint64_t &xmlBytes)
{
    State &s = *s_;
    s.reset();
    s.out = &out;
    s.ok = true;
    try {
        out.reserve(out.size() + 64);
    } catch (const std::bad_alloc &) {
        return false;
    }
    s.bits = Bits();
    s.bits.p = out.data() + out.size();

    // Fields: the row number 0, then the reference's row number and the
    // value of each cell (2 * col + 1 and 2 * col + 2). The reference's
    // row number thus goes as a copy of the row before's with its
    // markup (</v></c><c r="B) and the digits that did not change.
    struct Reader {
        State &s;
        const ColumnPrefix *prefixes;
        // The row's digits and a number's text live outside the reader:
        // their addresses go to addField, and the column, whose address
        // goes nowhere, then stays in a register.
        RowDigits &digits;
        char *numberText;
        std::uint32_t col;

        void row(double h)
        {
            digits.increment();
            col = 0;
            s.addMarkup("<row r=\"", 8);
            s.addField(0, digits.text, std::size_t(digits.len));
            if (std::isfinite(h) && h > 0 && h <= 409.5) {
                s.addMarkup("\" ht=\"", 6);
                s.addField(kTrackedFields, numberText, std::size_t(writeNumber(numberText, h) - numberText));
                s.addMarkup("\" customHeight=\"1", 17);
            }
            s.addMarkup("\">", 2);
        }
        void rowEnd() { s.addMarkup("</row>", 6); }
        void number(double v, unsigned style)
        {
            if (col < kCachedColumns) {
                s.addMarkup(prefixes[col].text, prefixes[col].len);
            } else {
                char ref[16] = "<c r=\"";
                s.addMarkup(ref, std::size_t(writeColumn(ref + 6, col) - ref));
            }
            const int field = col < (kTrackedFields - 1) / 2 ? int(2 * col + 1) : kTrackedFields;
            s.addField(field, digits.text, std::size_t(digits.len));
            if (style) {
                char attr[16] = "\" s=\"";
                s.addMarkup(attr, std::size_t(std::to_chars(attr + 5, attr + 12, style).ptr - attr));
            }
            if (std::isfinite(v)) {
                s.addMarkup("\"><v>", 5);
                s.addField(field + 1, numberText, std::size_t(writeNumber(numberText, v) - numberText));
                s.addMarkup("</v></c>", 8);
            } else {
                static constexpr char kError[] = "\" t=\"e\"><v>#NUM!</v></c>";
                s.addMarkup(kError, sizeof kError - 1);
            }
            ++col;
        }
        bool text(const char *, std::uint32_t) { return false; } // never given (deflatesAsRendered)
    };
    RowDigits row;
    row.set(start.row);
    char number[48];
    Reader reader{s, columnPrefixes(), row, number, start.col};
    readLog(ops, end, reader);
    s.flushMarkup();
    s.endBlock();
    if (!s.ok)
        return false;
    // The end of a piece, as a sync flush ends it: an empty stored block.
    try {
        const std::size_t at = std::size_t(s.bits.p - out.data());
        out.reserve(at + 32);
        s.bits.p = out.data() + at;
    } catch (const std::bad_alloc &) {
        return false;
    }
    s.bits.put(0, 3);
    s.bits.align();
    static const unsigned char kEmptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};
    std::memcpy(s.bits.p, kEmptyStored, 4);
    s.bits.p += 4;
    out.resize(std::size_t(s.bits.p - out.data()));
    crc = s.crc;
    xmlBytes = s.done;
    return true;
}

} // namespace SimpleXlsx::detail
