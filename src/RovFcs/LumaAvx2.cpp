// AVX2 kernels. Each function carries its own target attribute so that the rest of the
// program stays runnable on any x86-64; the table is used only where the processor has AVX2.
#include <immintrin.h>

#include <cstring>

#include "LumaKernels.h"

#define ROVFCS_AVX2        __attribute__((target("avx2")))
#define ROVFCS_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline
#define ROVFCS_AVX2_COLD   __attribute__((target("avx2"), noinline, cold))

namespace rovfcs {
namespace {

ROVFCS_AVX2_INLINE __m256i load256(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Eight pixels, four in the low 12 bytes of each 128-bit lane, as words per lane:
// 14 B + 72 G of the four pixels, then their R.
ROVFCS_AVX2_INLINE __m256i blueGreenAndRed(__m256i pixels) {
    const __m256i split = _mm256_setr_epi8(0, 1, 3, 4, 6, 7, 9, 10, 2, -1, 5, -1, 8, -1, 11, -1, 0,
                                           1, 3, 4, 6, 7, 9, 10, 2, -1, 5, -1, 8, -1, 11, -1);
    const __m256i weights =
        _mm256_setr_epi8(14, 72, 14, 72, 14, 72, 14, 72, 1, 0, 1, 0, 1, 0, 1, 0, 14, 72, 14, 72, 14,
                         72, 14, 72, 1, 0, 1, 0, 1, 0, 1, 0);
    return _mm256_maddubs_epi16(_mm256_shuffle_epi8(pixels, split), weights);
}

// Sixteen pixels from the 48 bytes at p (reading 52): luminance minus 16 as words, in the pixel
// order 0-3, 8-11 | 4-7, 12-15. *redo marks the words whose scaled sum may be an exact
// multiple of 1000, where the double formula decides.
ROVFCS_AVX2_INLINE __m256i luma16(const uint8_t* p, __m256i* redo) {
    // Four pixels at the bottom of each 128-bit lane; the last load runs 4 bytes past them.
    const __m256i a = blueGreenAndRed(_mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(p + 12),
                                                          reinterpret_cast<const __m128i*>(p)));
    const __m256i b = blueGreenAndRed(_mm256_loadu2_m128i(
        reinterpret_cast<const __m128i*>(p + 36), reinterpret_cast<const __m128i*>(p + 24)));
    const __m256i blueGreen = _mm256_unpacklo_epi64(a, b);  // bg = 14 B + 72 G <= 21930
    const __m256i red = _mm256_unpackhi_epi64(a, b);
    // scaled = 98 B + 504 G + 257 R = 8 (32 R + bg) + (R - bg) has 18 bits; words carry
    // scaled / 8 (for the quotient) and scaled mod 2^16 (for the exactness test).
    const __m256i rest = _mm256_sub_epi16(red, blueGreen);  // signed, -21930 .. 255
    const __m256i high = _mm256_add_epi16(_mm256_slli_epi16(red, 5), blueGreen);
    const __m256i eighth =
        _mm256_add_epi16(high, _mm256_srai_epi16(rest, 3));  // floor(scaled / 8) <= 27380
    // floor(x / 125) = (x * 33555) >> 22 for every x below 59074.
    const __m256i quotient = _mm256_srli_epi16(
        _mm256_mulhi_epu16(eighth, _mm256_set1_epi16(static_cast<short>(33555))), 6);
    const __m256i low16 = _mm256_add_epi16(_mm256_slli_epi16(high, 3), rest);
    // Equal modulo 2^16 for every exact multiple (and a rare few others, which the double
    // formula then simply confirms). Zero (black) never truncates lower: max(low16, 1) keeps
    // it off that path.
    __m256i thousand = _mm256_set1_epi16(1000);
    __asm__("" : "+x"(thousand));  // one multiply, not the compiler's five shifts and adds
    *redo = _mm256_cmpeq_epi16(_mm256_mullo_epi16(quotient, thousand),
                               _mm256_max_epu16(low16, _mm256_set1_epi16(1)));
    return quotient;
}

// The pixels marked in the two redo masks of a 32-pixel block, by the double formula.
ROVFCS_AVX2_COLD void redoMarked(const uint8_t* p, uint8_t* out, __m256i redoFirst,
                                 __m256i redoSecond) {
    const uint32_t marks[2] = {uint32_t(_mm256_movemask_epi8(redoFirst)),
                               uint32_t(_mm256_movemask_epi8(redoSecond))};
    for (int half = 0; half < 2; ++half) {
        for (uint32_t m = marks[half]; m != 0; m &= m - 1) {
            const unsigned word = unsigned(__builtin_ctz(m)) / 2;
            m &= m - 1;  // each word sets two mask bits
            // Word order 0-3, 8-11 | 4-7, 12-15 back to the pixel index.
            const unsigned pixel = 16 * half + ((word & 3) | ((word & 4) << 1) | ((word & 8) >> 1));
            const uint8_t* px = p + 3 * pixel;
            out[pixel] = uint8_t(lumaOfPixel(px[0], px[1], px[2]));
        }
    }
}

// Thirty-two pixels: reads 100 bytes from p, 4 past the 96 it uses.
ROVFCS_AVX2_INLINE void luma32(const uint8_t* p, uint8_t* out) {
    __m256i redoFirst, redoSecond;
    const __m256i first = luma16(p, &redoFirst);
    const __m256i second = luma16(p + 48, &redoSecond);
    // Packing leaves dwords of four pixels in the order 0, 8, 16, 24 | 4, 12, 20, 28.
    const __m256i bytes = _mm256_packus_epi16(first, second);
    const __m256i ordered =
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                        _mm256_add_epi8(ordered, _mm256_set1_epi8(16)));
    const __m256i redo = _mm256_or_si256(redoFirst, redoSecond);
    if (__builtin_expect(!_mm256_testz_si256(redo, redo), 0))
        redoMarked(p, out, redoFirst, redoSecond);
}

ROVFCS_AVX2 void luma24Avx2(const uint8_t* bgr, size_t n, uint8_t* luma) {
    size_t i = 0;
    for (; i + 34 <= n; i += 32)
        luma32(bgr + 3 * i, luma + i);
    if (i == n)
        return;
    // The last 33 pixels at most, whose block would read past them: from a padded copy.
    uint8_t padded[3 * 64 + 4] = {};
    uint8_t out[64];
    const size_t rest = n - i;
    std::memcpy(padded, bgr + 3 * i, 3 * rest);
    luma32(padded, out);
    if (rest > 32)
        luma32(padded + 96, out + 32);
    std::memcpy(luma + i, out, rest);
}

ROVFCS_AVX2 uint64_t sum64(__m256i v) {
    const __m128i s = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(s)) +
           static_cast<uint64_t>(_mm_extract_epi64(s, 1));
}

ROVFCS_AVX2 uint64_t sumAbsDiffAvx2(const uint8_t* luma, size_t n) {
    __m256i total = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 33 <= n; i += 32)
        total = _mm256_add_epi64(total, _mm256_sad_epu8(load256(luma + i), load256(luma + i + 1)));
    return sum64(total) + detail::kScalarKernels.sumAbsDiff(luma + i, n - i);
}

ROVFCS_AVX2 uint64_t sumAvx2(const uint8_t* luma, size_t n) {
    __m256i total = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
        total = _mm256_add_epi64(total, _mm256_sad_epu8(load256(luma + i), _mm256_setzero_si256()));
    return sum64(total) + detail::kScalarKernels.sum(luma + i, n - i);
}

// Counts of matching bytes gather in byte lanes (a compare gives -1 per match), flushed to
// 64-bit lanes before a lane can pass 255.
ROVFCS_AVX2_INLINE __m256i flushCounts(__m256i counts) {
    return _mm256_sad_epu8(counts, _mm256_setzero_si256());
}

// Only the high side is formed: with an integral mean (above == below) the bytes equal to it
// are counted, and the low side is the rest of the row.
template <bool IntegralMean>
ROVFCS_AVX2 void splitHighAvx2(const uint8_t* luma, size_t n, int above, SplitSums* sums) {
    const __m256i zero = _mm256_setzero_si256();
    // y > above is max(y, above + 1) == y; callers pass above < 255.
    const __m256i highFrom = _mm256_set1_epi8(static_cast<char>(above + 1));
    const __m256i mean = _mm256_set1_epi8(static_cast<char>(above));
    __m256i total = zero, highSum = zero, highCount = zero, tieCount = zero;
    size_t i = 0;
    while (i + 32 <= n) {
        __m256i highBytes = zero, tieBytes = zero;
        for (int k = 0; k < 255 && i + 32 <= n; ++k, i += 32) {
            const __m256i y = load256(luma + i);
            const __m256i high = _mm256_cmpeq_epi8(_mm256_max_epu8(y, highFrom), y);
            total = _mm256_add_epi64(total, _mm256_sad_epu8(y, zero));
            highSum = _mm256_add_epi64(highSum, _mm256_sad_epu8(_mm256_and_si256(y, high), zero));
            highBytes = _mm256_sub_epi8(highBytes, high);
            if (IntegralMean)
                tieBytes = _mm256_sub_epi8(tieBytes, _mm256_cmpeq_epi8(y, mean));
        }
        highCount = _mm256_add_epi64(highCount, flushCounts(highBytes));
        tieCount = _mm256_add_epi64(tieCount, flushCounts(tieBytes));
    }
    addHighSide({sum64(total), sum64(highSum), sum64(highCount), sum64(tieCount)}, luma, i, n,
                above, IntegralMean, sums);
}

}  // namespace

namespace detail {
const LumaKernels kAvx2Kernels = {luma24Avx2,
                                  sumAbsDiffAvx2,
                                  sumAvx2,
                                  splitByHighSide<splitHighAvx2<true>, splitHighAvx2<false>>,
                                  diffSum24Stored<luma24Avx2, sumAbsDiffAvx2>,
                                  lumaSum24Stored<luma24Avx2, sumAvx2>};
}

}  // namespace rovfcs
