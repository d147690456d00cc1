// SSSE3 kernels: the 128-bit form of the AVX2 path, for x86-64 processors without AVX2.
#include <immintrin.h>

#include <cstring>

#include "LumaKernels.h"

#define ROVFCS_SSSE3        __attribute__((target("ssse3")))
#define ROVFCS_SSSE3_INLINE __attribute__((target("ssse3"), always_inline)) inline
#define ROVFCS_SSSE3_COLD   __attribute__((target("ssse3"), noinline, cold))

namespace rovfcs {
namespace {

// The double formula for two pixels (the low two 32-bit lanes), in the scalar order.
ROVFCS_SSSE3 __m128i lumaDouble2(__m128i blue, __m128i green, __m128i red) {
    const __m128d r = _mm_mul_pd(_mm_set1_pd(0.257), _mm_cvtepi32_pd(red));
    const __m128d g = _mm_mul_pd(_mm_set1_pd(0.504), _mm_cvtepi32_pd(green));
    const __m128d b = _mm_mul_pd(_mm_set1_pd(0.098), _mm_cvtepi32_pd(blue));
    return _mm_cvttpd_epi32(_mm_add_pd(_mm_add_pd(_mm_add_pd(r, g), b), _mm_set1_pd(16.0)));
}

ROVFCS_SSSE3_COLD __m128i lumaDouble4(__m128i blueGreen, __m128i redOne) {
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    const __m128i blue = _mm_and_si128(blueGreen, low16);
    const __m128i green = _mm_srli_epi32(blueGreen, 16);
    const __m128i red = _mm_and_si128(redOne, low16);
    const __m128i lo = lumaDouble2(blue, green, red);
    const __m128i hi =
        lumaDouble2(_mm_srli_si128(blue, 8), _mm_srli_si128(green, 8), _mm_srli_si128(red, 8));
    return _mm_unpacklo_epi64(lo, hi);
}

// Luminance of the four pixels in the low 12 bytes, as 32-bit lanes (see the AVX2 path).
ROVFCS_SSSE3_INLINE __m128i luma4(__m128i pixels) {
    const __m128i toBlueGreen =
        _mm_setr_epi8(0, -1, 1, -1, 3, -1, 4, -1, 6, -1, 7, -1, 9, -1, 10, -1);
    const __m128i toRed =
        _mm_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
    const __m128i blueGreen = _mm_shuffle_epi8(pixels, toBlueGreen);
    const __m128i redOne = _mm_or_si128(_mm_shuffle_epi8(pixels, toRed), _mm_set1_epi32(1 << 16));
    const __m128i scaled =
        _mm_add_epi32(_mm_madd_epi16(blueGreen, _mm_set1_epi32((504 << 16) | 98)),
                      _mm_madd_epi16(redOne, _mm_set1_epi32((16000 << 16) | 257)));
    const __m128 scaledF = _mm_cvtepi32_ps(scaled);
    const __m128i quotient = _mm_cvttps_epi32(
        _mm_add_ps(_mm_mul_ps(scaledF, _mm_set1_ps(0.001f)), _mm_set1_ps(0.0005f)));
    const __m128 exact =
        _mm_cmpeq_ps(_mm_mul_ps(_mm_cvtepi32_ps(quotient), _mm_set1_ps(1000.0f)), scaledF);
    if (__builtin_expect(_mm_movemask_ps(exact) == 0, 1))
        return quotient;
    return lumaDouble4(blueGreen, redOne);
}

ROVFCS_SSSE3_INLINE __m128i load128(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Sixteen pixels; reads 52 bytes from p.
ROVFCS_SSSE3_INLINE void luma16(const uint8_t* p, uint8_t* out) {
    const __m128i first = _mm_packs_epi32(luma4(load128(p)), luma4(load128(p + 12)));
    const __m128i second = _mm_packs_epi32(luma4(load128(p + 24)), luma4(load128(p + 36)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(first, second));
}

// A block reads 52 bytes (4 past the 48 it uses), so the last pixels of a row, which may
// end the caller's memory, run from a padded copy.
ROVFCS_SSSE3 void luma24Sse(const uint8_t* bgr, size_t n, uint8_t* luma) {
    size_t i = 0;
    for (; i + 18 <= n; i += 16)
        luma16(bgr + 3 * i, luma + i);
    if (i == n)
        return;
    uint8_t padded[100] = {};
    uint8_t out[32];
    const size_t rest = n - i;
    std::memcpy(padded, bgr + 3 * i, 3 * rest);
    luma16(padded, out);
    if (rest > 16)
        luma16(padded + 48, out + 16);
    std::memcpy(luma + i, out, rest);
}

ROVFCS_SSSE3 uint64_t sum64(__m128i v) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(v)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(v, 8)));
}

ROVFCS_SSSE3 uint64_t sumAbsDiffSse(const uint8_t* luma, size_t n) {
    __m128i total = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 17 <= n; i += 16)
        total = _mm_add_epi64(total, _mm_sad_epu8(load128(luma + i), load128(luma + i + 1)));
    return sum64(total) + detail::kScalarKernels.sumAbsDiff(luma + i, n - i);
}

ROVFCS_SSSE3 uint64_t sumSse(const uint8_t* luma, size_t n) {
    __m128i total = _mm_setzero_si128();
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        total = _mm_add_epi64(total, _mm_sad_epu8(load128(luma + i), _mm_setzero_si128()));
    return sum64(total) + detail::kScalarKernels.sum(luma + i, n - i);
}

ROVFCS_SSSE3 void splitSse(const uint8_t* luma, size_t n, int above, int below, SplitSums* sums) {
    const __m128i highFrom = _mm_set1_epi8(static_cast<char>(above + 1));
    const __m128i lowTo = _mm_set1_epi8(static_cast<char>(below - 1));
    const __m128i highOn = _mm_set1_epi8(above < 255 ? -1 : 0);
    const __m128i lowOn = _mm_set1_epi8(below > 0 ? -1 : 0);
    const __m128i ones = _mm_set1_epi8(1);
    const __m128i zero = _mm_setzero_si128();
    __m128i highSum = zero, highCount = zero, lowSum = zero, lowCount = zero;
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i y = load128(luma + i);
        const __m128i high = _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(y, highFrom), y), highOn);
        const __m128i low = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(y, lowTo), y), lowOn);
        highSum = _mm_add_epi64(highSum, _mm_sad_epu8(_mm_and_si128(y, high), zero));
        highCount = _mm_add_epi64(highCount, _mm_sad_epu8(_mm_and_si128(high, ones), zero));
        lowSum = _mm_add_epi64(lowSum, _mm_sad_epu8(_mm_and_si128(y, low), zero));
        lowCount = _mm_add_epi64(lowCount, _mm_sad_epu8(_mm_and_si128(low, ones), zero));
    }
    sums->highSum += sum64(highSum);
    sums->highCount += sum64(highCount);
    sums->lowSum += sum64(lowSum);
    sums->lowCount += sum64(lowCount);
    detail::kScalarKernels.split(luma + i, n - i, above, below, sums);
}

}  // namespace

namespace detail {
const LumaKernels kSseKernels = {luma24Sse,
                                 sumAbsDiffSse,
                                 sumSse,
                                 splitSse,
                                 diffSum24Stored<luma24Sse, sumAbsDiffSse>,
                                 lumaSum24Stored<luma24Sse, sumSse>};
}

}  // namespace rovfcs
