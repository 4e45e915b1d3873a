#include "export/fixedlines.h"

#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VORUN_FIXED4_X86 1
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

#ifdef VORUN_FIXED4_X86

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

// Four cells at a time with AVX2 and FMA, for the processors without the
// instructions above. The rounding is the same, its 64-bit product m * 625
// made of two 32-bit ones (m < 2^53); the quotients by 10^4 and 10^8 are
// taken in doubles, exactly (below). Each cell's text is built in a 16-byte
// slot
//
//     0 ... 3   4 ... 7   8 ... 11   12  13     14 15
//     whole 1-4 whole 5-8 decimals   -   mark   separator or line feed
//
// and one shuffle per cell, chosen by its sign and its count of leading
// zeros, moves the bytes it keeps to the front: the slot is stored whole at
// the end of the text so far, the next cell's text over its rest. A group of
// four with a value of 2^26 or more, infinite or NaN goes cell by cell
// through formatFixed4.
#define VORUN_AVX2_TARGET __attribute__((target("avx2,fma,popcnt")))

// What a group of four cells holds besides the digits, by the place in its
// line of its first cell.
struct Avx2Group {
    alignas(32) char tails[32]; // each cell: "0000" under its decimals, '-', the mark, the separator or line feed
    unsigned char tailLen[4];   // the separator's bytes, or 1 for the line feed
    unsigned char valueLanes;   // the cells that are no time stamp
    unsigned char fifth;        // the place of the fifth cell
};

// The shuffles of a slot into its text, by 8 * negative + the leading zeros
// of the whole part (at most seven: its last digit always shows).
struct Avx2Shuffles {
    alignas(16) unsigned char at[16][16];
    constexpr Avx2Shuffles() : at()
    {
        for (int row = 0; row < 16; ++row) {
            int j = 0;
            if (row >= 8)
                at[row][j++] = 12;
            for (int d = row % 8; d < 8; ++d)
                at[row][j++] = (unsigned char)d;
            at[row][j++] = 13;
            for (int d = 8; d < 12; ++d)
                at[row][j++] = (unsigned char)d;
            at[row][j++] = 14;
            at[row][j++] = 15;
            while (j < 16)
                at[row][j++] = 0x80;
        }
    }
};
constexpr Avx2Shuffles kAvx2Shuffles;

// Four digits of each g < 10^4 in the low half of its 32-bit lane (the high
// half zero), in memory order: the quotients by 1000, 100 and 10 side by
// side (multiply-high, exact below 10^4), each digit the difference of two,
// a shorter chain than digitsOf's (the loop waits on it).
VORUN_AVX2_TARGET inline __m256i digitsOf4(__m256i g, __m256i k8389, __m256i k5243, __m256i k6554, __m256i k10)
{
    const __m256i thousands = _mm256_srli_epi16(_mm256_mulhi_epu16(g, k8389), 7);
    const __m256i hundreds = _mm256_srli_epi16(_mm256_mulhi_epu16(g, k5243), 3);
    const __m256i tens = _mm256_mulhi_epu16(g, k6554);
    const __m256i second = _mm256_sub_epi16(hundreds, _mm256_mullo_epi16(thousands, k10));
    const __m256i third = _mm256_sub_epi16(tens, _mm256_mullo_epi16(hundreds, k10));
    const __m256i fourth = _mm256_sub_epi16(g, _mm256_mullo_epi16(tens, k10));
    const __m256i front = _mm256_or_si256(thousands, _mm256_slli_epi16(second, 8));
    const __m256i back = _mm256_or_si256(third, _mm256_slli_epi16(fourth, 8));
    return _mm256_or_si256(front, _mm256_slli_epi32(back, 16));
}

VORUN_AVX2_TARGET inline __m256i kept4(__m256i v)
{
    asm("" : "+x"(v));
    return v;
}

VORUN_AVX2_TARGET inline __m256d kept4(__m256d v)
{
    asm("" : "+x"(v));
    return v;
}

// One slot's text at out; returns its end.
VORUN_AVX2_TARGET inline char *storeSlot(char *out, __m128i slot, unsigned negative, unsigned leadingZeros,
                                         unsigned tailLen)
{
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i *>(kAvx2Shuffles.at[8 * negative + leadingZeros]));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_shuffle_epi8(slot, shuffle));
    return out + negative + 13 - leadingZeros + tailLen;
}

VORUN_AVX2_TARGET
char *writeAvx2(const Fixed4Lines &lines, const void *cellData, std::size_t from, std::size_t to, char *out,
                const char *limit, std::size_t &next, std::int64_t &zeros)
{
    const int perLine = lines.perLine;
    Avx2Group groups[kMostVectorCells];
    for (int first = 0; first < perLine; ++first) {
        Avx2Group &g = groups[first];
        unsigned lanes = 0;
        for (int k = 0; k < 4; ++k) {
            const int pos = (first + k) % perLine;
            char *tail = g.tails + 8 * k;
            std::memset(tail, '0', 4);
            tail[4] = '-';
            tail[5] = lines.mark;
            if (pos == perLine - 1) {
                tail[6] = '\n';
                tail[7] = 0;
                g.tailLen[k] = 1;
            } else {
                tail[6] = lines.sep[0];
                tail[7] = lines.sep[1];
                g.tailLen[k] = (unsigned char)lines.sepLen;
            }
            lanes |= unsigned(pos != 0) << k;
        }
        g.valueLanes = (unsigned char)lanes;
        g.fifth = (unsigned char)((first + 4) % perLine);
    }

    const __m256i signless = kept4(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256i fastLast = kept4(_mm256_set1_epi64x(((1023ll + 26) << 52) - 1));
    const __m256i fractionBits = kept4(_mm256_set1_epi64x((1ll << 52) - 1));
    const __m256i hidden = kept4(_mm256_set1_epi64x(1ll << 52));
    const __m256i k1070 = kept4(_mm256_set1_epi64x(1070)), k625 = kept4(_mm256_set1_epi64x(625));
    const __m256i one = kept4(_mm256_set1_epi64x(1));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i digitZeros = kept4(_mm256_set1_epi8('0'));
    const __m256i k8389 = kept4(_mm256_set1_epi16(8389)), k5243 = kept4(_mm256_set1_epi16(5243));
    const __m256i k6554 = kept4(_mm256_set1_epi16(6554)), k10 = kept4(_mm256_set1_epi16(10));
    // 2^52 + n for an integer n < 2^52 is exact, with n in its low bits.
    const __m256d two52 = kept4(_mm256_set1_pd(0x1p52));
    const __m256d e4 = kept4(_mm256_set1_pd(1e4));
    // For an integer n < 2^41, n * 10^-4 + 0.5 * 10^-4 in one rounding lies
    // strictly between n / 10^4 rounded down and the next integer: the
    // exact quotient's fraction is 0 or at least 10^-4 away from 1, the
    // error of the two constants and of the rounding below 10^-7. So with
    // 10^-8 and 0.5 * 10^-8 for n / 10^8 (errors below 10^-11).
    const __m256d byE4 = kept4(_mm256_set1_pd(1e-4)), halfE4 = kept4(_mm256_set1_pd(0.5e-4));
    const __m256d byE8 = kept4(_mm256_set1_pd(1e-8)), halfE8 = kept4(_mm256_set1_pd(0.5e-8));
    std::uint64_t shownBits;
    std::memcpy(&shownBits, &lines.shownFrom, sizeof shownBits);
    const __m256i shownFrom = _mm256_set1_epi64x((long long)(shownBits & 0x7FFFFFFFFFFFFFFFull));

    const unsigned char *cells = static_cast<const unsigned char *>(cellData);
    int pos = int(from % std::size_t(perLine));
    std::size_t i = from;
    for (; i + 4 <= to && out <= limit; i += 4) {
        const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(cells + i * 8));
        const __m256i magnitude = _mm256_and_si256(bits, signless);
        if (_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(magnitude, fastLast)))) {
            for (int k = 0; k < 4; ++k) {
                out = writeCell(lines, cellAt(cells, i + k), pos, out, zeros);
                if (++pos == perLine)
                    pos = 0;
            }
            continue;
        }
        // v * 10^4 rounded: m * 625 shifted right by 1070 - biased exponent
        // (nothing left of subnormals and zeros: shifts past 63 give 0),
        // then halved rounding up.
        const __m256i biased = _mm256_srli_epi64(magnitude, 52);
        const __m256i m = _mm256_or_si256(_mm256_and_si256(magnitude, fractionBits), hidden);
        const __m256i product = _mm256_add_epi64(_mm256_mul_epu32(m, k625),
                                                 _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(m, 32), k625), 32));
        const __m256i scaled = _mm256_srlv_epi64(product, _mm256_sub_epi64(k1070, biased));
        const __m256i n = _mm256_srli_epi64(_mm256_add_epi64(scaled, one), 1);

        // n < 2^40: the whole part (below 2^26 + 1) and n / 10^8, its first
        // four digits, side by side (the loop waits on this chain); then
        // the decimals and the whole part's last four digits, each group in
        // the low 32 bits of 2^52 + group.
        const __m256d nTwo52 = _mm256_castsi256_pd(_mm256_or_si256(n, _mm256_castpd_si256(two52)));
        const __m256d nd = _mm256_sub_pd(nTwo52, two52);
        const __m256d whole = _mm256_round_pd(_mm256_fmadd_pd(nd, byE4, halfE4), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d decimals = _mm256_fnmadd_pd(whole, e4, nTwo52);
        const __m256d high = _mm256_round_pd(_mm256_fmadd_pd(nd, byE8, halfE8), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        const __m256d middle = _mm256_fnmadd_pd(high, e4, _mm256_add_pd(whole, two52));
        const __m256i wholeGroups = _mm256_blend_epi32(_mm256_castpd_si256(_mm256_add_pd(high, two52)),
                                                       _mm256_slli_epi64(_mm256_castpd_si256(middle), 32), 0xAA);
        const __m256i decimalGroups = _mm256_blend_epi32(zero, _mm256_castpd_si256(decimals), 0x55);

        const __m256i wholeDigits = digitsOf4(wholeGroups, k8389, k5243, k6554, k10);
        const __m256i decimalDigits = digitsOf4(decimalGroups, k8389, k5243, k6554, k10);
        const unsigned nonZeroDigits = ~unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(wholeDigits, zero)));

        const Avx2Group &g = groups[pos];
        const __m256i wholeText = _mm256_or_si256(wholeDigits, digitZeros);
        const __m256i restText = _mm256_or_si256(decimalDigits, _mm256_load_si256(reinterpret_cast<const __m256i *>(g.tails)));
        const __m256i slots02 = _mm256_unpacklo_epi64(wholeText, restText);
        const __m256i slots13 = _mm256_unpackhi_epi64(wholeText, restText);

        const unsigned zeroLanes = unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(magnitude, zero))));
        const unsigned negative = unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(bits))) & ~zeroLanes;
        const unsigned shownZero = unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(shownFrom, magnitude))))
            & ~zeroLanes;
        zeros += __builtin_popcount(shownZero & g.valueLanes);

        out = storeSlot(out, _mm256_castsi256_si128(slots02), negative & 1, unsigned(__builtin_ctz(nonZeroDigits | 0x80)),
                        g.tailLen[0]);
        out = storeSlot(out, _mm256_castsi256_si128(slots13), (negative >> 1) & 1,
                        unsigned(__builtin_ctz((nonZeroDigits >> 8) | 0x80)), g.tailLen[1]);
        out = storeSlot(out, _mm256_extracti128_si256(slots02, 1), (negative >> 2) & 1,
                        unsigned(__builtin_ctz((nonZeroDigits >> 16) | 0x80)), g.tailLen[2]);
        out = storeSlot(out, _mm256_extracti128_si256(slots13, 1), negative >> 3,
                        unsigned(__builtin_ctz((nonZeroDigits >> 24) | 0x80)), g.tailLen[3]);
        pos = g.fifth;
    }
    return writeScalar(lines, cells, i, to, out, limit, next, zeros);
}

bool hasAvx2Cells()
{
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")
        && __builtin_cpu_supports("popcnt");
    return has;
}

#endif

} // namespace

bool fixed4PathAvailable(Fixed4Path path)
{
    switch (path) {
    case Fixed4Path::Avx512:
#ifdef VORUN_FIXED4_X86
        return hasAvx512Cells() && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#else
        return false;
#endif
    case Fixed4Path::Avx2:
#ifdef VORUN_FIXED4_X86
        return hasAvx2Cells() && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
#else
        return false;
#endif
    case Fixed4Path::Fastest:
    case Fixed4Path::Scalar:
        break;
    }
    return true;
}

#ifdef VORUN_FIXED4_X86
namespace {

// The way Fixed4Path::Fastest takes here.
Fixed4Path fastestPath()
{
    static const Fixed4Path fastest = fixed4PathAvailable(Fixed4Path::Avx512) ? Fixed4Path::Avx512
        : fixed4PathAvailable(Fixed4Path::Avx2)                                ? Fixed4Path::Avx2
                                                                               : Fixed4Path::Scalar;
    return fastest;
}

} // namespace
#endif

char *writeFixed4Cells(const Fixed4Lines &lines, const void *cells, std::size_t from, std::size_t to,
                       char *out, const char *limit, std::size_t &next, std::int64_t &zeros, Fixed4Path path)
{
#ifdef VORUN_FIXED4_X86
    if (path == Fixed4Path::Fastest)
        path = fastestPath();
    if (path != Fixed4Path::Scalar && lines.perLine <= kMostVectorCells && lines.sepLen <= 2
        && fixed4PathAvailable(path)) {
        if (path == Fixed4Path::Avx512)
            return writeAvx512(lines, cells, from, to, out, limit, next, zeros);
        return writeAvx2(lines, cells, from, to, out, limit, next, zeros);
    }
#else
    (void)path;
#endif
    return writeScalar(lines, cells, from, to, out, limit, next, zeros);
}

} // namespace vorun
