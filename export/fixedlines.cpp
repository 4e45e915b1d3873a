#include "export/fixedlines.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORUN_FIXED4_AVX512 1
// GCC 12 warns of the headers' deliberately undefined registers
// (_mm512_undefined_*) where their functions are inlined.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

namespace vorun {

namespace {

double cellAt(const void *cells, std::size_t i)
{
    double v;
    std::memcpy(&v, static_cast<const unsigned char *>(cells) + i * sizeof v, sizeof v);
    return v;
}

// One cell with formatFixed4 and what follows it; pos is its place in the
// line.
inline char *writeCell(const Fixed4Lines &lines, double v, int pos, char *out, std::int64_t &zeros)
{
    out = formatFixed4(v, out, lines.mark);
    if (pos == lines.perLine - 1) {
        *out++ = '\n';
    } else {
        std::memcpy(out, lines.sep, 2);
        out += lines.sepLen;
    }
    if (pos != 0)
        zeros += (v != 0.0) & (std::fabs(v) < lines.shownFrom);
    return out;
}

char *writeScalar(const Fixed4Lines &lines, const void *cells, std::size_t from, std::size_t to, char *out,
                  const char *limit, std::size_t &next, std::int64_t &zeros)
{
    int pos = int(from % std::size_t(lines.perLine));
    std::size_t i = from;
    for (; i < to && out <= limit; ++i) {
        out = writeCell(lines, cellAt(cells, i), pos, out, zeros);
        if (++pos == lines.perLine)
            pos = 0;
    }
    next = i;
    return out;
}

#ifdef VORUN_FIXED4_AVX512

// Eight cells at a time, each laid out in a 16-byte slot
//
//     0   1 ... 8   9   10 ... 13   14 15
//     -   whole     .   decimals    separator or line feed
//
// four slots to a 64-byte register; a mask of the bytes each cell keeps (the
// sign on negatives other than -0, the whole part from its first non-zero
// digit or its last digit, the point and decimals, the separator's one or
// two bytes) packs them together in one compress, and the register is
// stored whole at the end of the text so far. The rounding is formatFixed4's
// fast path (magnitudes below 2^26) lane by lane; a group of eight with any
// other value (huge, infinite, NaN) goes cell by cell through formatFixed4.
#define VORUN_AVX512_TARGET __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl,avx512vbmi,avx512vbmi2,avx512ifma,bmi2,popcnt")))

constexpr std::uint64_t kSlotDigits = 0x01FE01FE01FE01FEull;  // bytes 1..8 of each slot
constexpr std::uint64_t kSlotLastDigit = 0x0100010001000100ull;
constexpr std::uint64_t kSlotSigns = 0x0001000100010001ull;
constexpr int kMostVectorCells = 16; // cells of a line with a table of their own

// What a group of four slots holds and keeps, by the place in its line of
// its first cell.
struct SlotGroup {
    alignas(64) char bytes[64]; // '-', '0's, the mark, the separator or line feed
    std::uint64_t keep;         // the bytes kept whatever the digits
};

// Four digits of each g < 10^4 in its 32-bit lane, in memory order: g / 100
// and g % 100 in its two 16-bit halves, then the tens and ones of each.
VORUN_AVX512_TARGET inline __m512i digitsOf(__m512i g, __m512i k5243, __m512i k100, __m512i k6554, __m512i k10)
{
    const __m512i hundreds = _mm512_srli_epi16(_mm512_mulhi_epu16(g, k5243), 3);
    const __m512i rest = _mm512_sub_epi16(g, _mm512_mullo_epi16(hundreds, k100));
    const __m512i pairs = _mm512_or_si512(hundreds, _mm512_slli_epi32(rest, 16));
    const __m512i tens = _mm512_mulhi_epu16(pairs, k6554);
    const __m512i ones = _mm512_sub_epi16(pairs, _mm512_mullo_epi16(tens, k10));
    return _mm512_or_si512(tens, _mm512_slli_epi16(ones, 8));
}

// The constants of the loop, kept in registers: hidden from the compiler,
// which would otherwise build them anew in each pass and turn the products
// by 100 and 10 into chains of shifts and adds.
VORUN_AVX512_TARGET inline __m512i kept(__m512i v)
{
    asm("" : "+v"(v));
    return v;
}

// Four slots: their digits gathered from the digit tables, the bytes they
// keep packed together and stored at out.
VORUN_AVX512_TARGET inline char *storeSlots(char *out, __m512i wholeDigits, __m512i decimalDigits, __m512i index,
                                            const SlotGroup &g, unsigned signs)
{
    constexpr __mmask64 kDigitBytes = 0x3DFE3DFE3DFE3DFEull; // bytes 1..8 and 10..13
    const __m512i digits = _mm512_maskz_permutex2var_epi8(kDigitBytes, wholeDigits, index, decimalDigits);
    // The whole part from its first non-zero digit, or its last: each
    // slot's lowest such byte spread to the bytes above it (at most seven),
    // within the slot's digits.
    std::uint64_t shown = _mm512_test_epi8_mask(digits, digits) & kSlotDigits;
    shown |= kSlotLastDigit;
    shown |= shown << 1;
    shown |= shown << 2;
    shown |= shown << 4;
    const std::uint64_t keep = (shown & kSlotDigits) | g.keep | _pdep_u64(signs, kSlotSigns);
    const __m512i text = _mm512_or_si512(digits, _mm512_load_si512(g.bytes));
    _mm512_storeu_si512(out, _mm512_maskz_compress_epi8(keep, text));
    return out + __builtin_popcountll(keep);
}

VORUN_AVX512_TARGET
char *writeAvx512(const Fixed4Lines &lines, const void *cellData, std::size_t from, std::size_t to, char *out,
                  const char *limit, std::size_t &next, std::int64_t &zeros)
{
    const int perLine = lines.perLine;
    SlotGroup groups[kMostVectorCells];
    unsigned char valueLanes[kMostVectorCells]; // of eight cells: those that are no time stamp
    // The places of the fifth and the ninth cell (no division in the loop).
    unsigned char fifth[kMostVectorCells], ninth[kMostVectorCells];
    for (int first = 0; first < perLine; ++first) {
        SlotGroup &g = groups[first];
        g.keep = 0;
        for (int k = 0; k < 4; ++k) {
            const int pos = (first + k) % perLine;
            char *slot = g.bytes + 16 * k;
            std::memset(slot, '0', 16);
            slot[0] = '-';
            slot[9] = lines.mark;
            std::uint64_t keep = 0x3E00; // point and decimals
            if (pos == perLine - 1) {
                slot[14] = '\n';
                slot[15] = 0;
                keep |= 0x4000;
            } else {
                slot[14] = lines.sep[0];
                slot[15] = lines.sep[1];
                keep |= lines.sepLen == 2 ? 0xC000 : 0x4000;
            }
            g.keep |= keep << (16 * k);
        }
        unsigned lanes = 0;
        for (int k = 0; k < 8; ++k)
            lanes |= unsigned((first + k) % perLine != 0) << k;
        valueLanes[first] = (unsigned char)lanes;
        fifth[first] = (unsigned char)((first + 4) % perLine);
        ninth[first] = (unsigned char)((first + 8) % perLine);
    }

    // Where each slot's digits come from: whole digits 1-4 and 5-8 from the
    // first table (lanes 0-7 and 8-15 of four digits each), the decimals
    // from the second (index 64 and up).
    alignas(64) unsigned char index[2][64];
    for (int half = 0; half < 2; ++half) {
        for (int k = 0; k < 4; ++k) {
            const int cell = 4 * half + k;
            unsigned char *slot = index[half] + 16 * k;
            std::memset(slot, 0, 16);
            for (int j = 0; j < 4; ++j) {
                slot[1 + j] = (unsigned char)(4 * cell + j);
                slot[5 + j] = (unsigned char)(32 + 4 * cell + j);
                slot[10 + j] = (unsigned char)(64 + 4 * cell + j);
            }
        }
    }
    const __m512i index0 = _mm512_load_si512(index[0]);
    const __m512i index1 = _mm512_load_si512(index[1]);

    const __m512i signless = kept(_mm512_set1_epi64(0x7FFFFFFFFFFFFFFFll));
    const __m512i fastBelow = kept(_mm512_set1_epi64((1023ll + 26) << 52));
    const __m512i fractionBits = kept(_mm512_set1_epi64((1ll << 52) - 1));
    const __m512i hidden = kept(_mm512_set1_epi64(1ll << 52));
    const __m512i k1070 = kept(_mm512_set1_epi64(1070)), k63 = kept(_mm512_set1_epi64(63));
    const __m512i k625 = kept(_mm512_set1_epi64(625)), one = kept(_mm512_set1_epi64(1));
    const __m512i zero = _mm512_setzero_si512();
    // q = floor(n * c / 2^52) >> s with c = ceil(2^(52 + s) / d) < 2^52 is
    // n / d rounded down for every n < 2^40: the product's excess,
    // n * (c * d - 2^(52 + s)) / (d * 2^(52 + s)), stays below 1 / d.
    const __m512i byE4 = kept(_mm512_set1_epi64(3689348814741911ll)); // s = 13
    const __m512i byE8 = kept(_mm512_set1_epi64(3022314549036573ll)); // s = 26
    const __m512i e4 = kept(_mm512_set1_epi64(10000));
    const __m512i evenDwords = kept(_mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30));
    const __m512i k5243 = kept(_mm512_set1_epi16(5243)), k100 = kept(_mm512_set1_epi16(100));
    const __m512i k6554 = kept(_mm512_set1_epi16(6554)), k10 = kept(_mm512_set1_epi16(10));
    std::uint64_t shownBits;
    std::memcpy(&shownBits, &lines.shownFrom, sizeof shownBits);
    const __m512i shownFrom = _mm512_set1_epi64((long long)(shownBits & 0x7FFFFFFFFFFFFFFFull));

    const unsigned char *cells = static_cast<const unsigned char *>(cellData);
    int pos = int(from % std::size_t(perLine));
    std::size_t i = from;
    for (; i + 8 <= to && out <= limit; i += 8) {
        const __m512i bits = _mm512_loadu_si512(cells + i * 8);
        const __m512i magnitude = _mm512_and_si512(bits, signless);
        if (_mm512_cmpge_epu64_mask(magnitude, fastBelow)) {
            for (int k = 0; k < 8; ++k) {
                out = writeCell(lines, cellAt(cells, i + k), pos, out, zeros);
                if (++pos == perLine)
                    pos = 0;
            }
            continue;
        }
        // v * 10^4 rounded, as formatFixed4: m * 625 shifted right by
        // 1070 - biased exponent (at most 63), then halved rounding up.
        const __m512i biased = _mm512_srli_epi64(magnitude, 52);
        const __m512i fraction = _mm512_and_si512(magnitude, fractionBits);
        const __m512i m = _mm512_mask_or_epi64(fraction, _mm512_test_epi64_mask(biased, biased), fraction, hidden);
        const __m512i shift = _mm512_min_epu64(_mm512_sub_epi64(k1070, biased), k63);
        const __m512i scaled = _mm512_srlv_epi64(_mm512_mullo_epi64(m, k625), shift);
        const __m512i n = _mm512_srli_epi64(_mm512_add_epi64(scaled, one), 1);

        // n < 2^40 splits into three groups of four digits: the quotients
        // by 10^4 (the whole part) and by 10^8 at once, each a 52-bit
        // multiply-high and a shift, then the remainders.
        const __m512i whole = _mm512_srli_epi64(_mm512_madd52hi_epu64(zero, n, byE4), 13);
        const __m512i high = _mm512_srli_epi64(_mm512_madd52hi_epu64(zero, n, byE8), 26);
        const __m512i decimals = _mm512_sub_epi64(n, _mm512_mullo_epi64(whole, e4));
        const __m512i middle = _mm512_sub_epi64(whole, _mm512_mullo_epi64(high, e4));
        // Lanes of 32 bits: the whole part's first four digits (0-7) and
        // last four (8-15); the decimals.
        const __m512i wholeGroups = _mm512_permutex2var_epi32(high, evenDwords, middle);
        const __m512i decimalGroups = _mm512_zextsi256_si512(_mm512_cvtepi64_epi32(decimals));

        const __m512i wholeDigits = digitsOf(wholeGroups, k5243, k100, k6554, k10);
        const __m512i decimalDigits = digitsOf(decimalGroups, k5243, k100, k6554, k10);

        const __mmask8 negative = _mm512_mask_test_epi64_mask(_mm512_movepi64_mask(bits), magnitude, magnitude);
        const __mmask8 shownZero = _mm512_mask_cmplt_epu64_mask(_mm512_test_epi64_mask(magnitude, magnitude), magnitude, shownFrom);
        zeros += __builtin_popcount(unsigned(shownZero & valueLanes[pos]));

        out = storeSlots(out, wholeDigits, decimalDigits, index0, groups[pos], negative & 0xFu);
        out = storeSlots(out, wholeDigits, decimalDigits, index1, groups[fifth[pos]], unsigned(negative) >> 4);
        pos = ninth[pos];
    }
    return writeScalar(lines, cells, i, to, out, limit, next, zeros);
}

bool hasAvx512Cells()
{
    static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl")
        && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("avx512vbmi2")
        && __builtin_cpu_supports("avx512ifma")
        && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    return has;
}

#endif

} // namespace

bool fixed4CellsVectorised()
{
#ifdef VORUN_FIXED4_AVX512
    return hasAvx512Cells() && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#else
    return false;
#endif
}

char *writeFixed4Cells(const Fixed4Lines &lines, const void *cells, std::size_t from, std::size_t to,
                       char *out, const char *limit, std::size_t &next, std::int64_t &zeros, Fixed4Path path)
{
#ifdef VORUN_FIXED4_AVX512
    if (path == Fixed4Path::Fastest && lines.perLine <= kMostVectorCells && lines.sepLen <= 2
        && fixed4CellsVectorised())
        return writeAvx512(lines, cells, from, to, out, limit, next, zeros);
#else
    (void)path;
#endif
    return writeScalar(lines, cells, from, to, out, limit, next, zeros);
}

} // namespace vorun
