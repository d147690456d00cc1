// AVX-512 (BW and VBMI) kernels: 64 pixels per block, deinterleaved by byte permutes, the
// luminance in 16-bit lanes, and the row sums formed from the luminance vector directly, so
// that DFS and the MTF area sums never store and reload a row. Masked loads end each row
// without reading past it.
#include <immintrin.h>

#include "LumaKernels.h"

#define ROVFCS_AVX512_TARGET target("avx512f,avx512bw,avx512vbmi")
#define ROVFCS_AVX512        __attribute__((ROVFCS_AVX512_TARGET))
#define ROVFCS_AVX512_INLINE __attribute__((ROVFCS_AVX512_TARGET, always_inline)) inline
#define ROVFCS_AVX512_COLD   __attribute__((ROVFCS_AVX512_TARGET, noinline, cold))

namespace rovfcs {
namespace {

// Byte permutes of one half block (32 pixels, 96 bytes from the 128 of two registers) into
// words of (green, red) and (blue, red) pairs, in pixel order.
struct HalfIndex {
    __m512i greenRed;
    __m512i blueRed;
};

ROVFCS_AVX512_INLINE HalfIndex halfIndex(int offset) {
    alignas(64) uint8_t greenRed[64], blueRed[64];
    for (int i = 0; i < 32; ++i) {
        greenRed[2 * i] = uint8_t(offset + 3 * i + 1);
        greenRed[2 * i + 1] = uint8_t(offset + 3 * i + 2);
        blueRed[2 * i] = uint8_t(offset + 3 * i);
        blueRed[2 * i + 1] = uint8_t(offset + 3 * i + 2);
    }
    return {_mm512_load_si512(greenRed), _mm512_load_si512(blueRed)};
}

ROVFCS_AVX512_INLINE __m512i lowBytesIndex() {
    alignas(64) uint8_t idx[64];
    for (int i = 0; i < 64; ++i)
        idx[i] = uint8_t(2 * i);
    return _mm512_load_si512(idx);
}

// [previous 63, current 0..62]: each byte's left neighbour.
ROVFCS_AVX512_INLINE __m512i leftNeighbourIndex() {
    alignas(64) uint8_t idx[64];
    for (int i = 0; i < 64; ++i)
        idx[i] = uint8_t(63 + i);
    return _mm512_load_si512(idx);
}

struct Constants {
    HalfIndex first;   // bytes 0..95 of the block from registers 0 and 1
    HalfIndex second;  // bytes 96..191 from registers 1 and 2
    __m512i lowBytes;
    __m512i leftNeighbour;
};

ROVFCS_AVX512_INLINE Constants constants() {
    return {halfIndex(0), halfIndex(32), lowBytesIndex(), leftNeighbourIndex()};
}

// Luminance minus 16 of 32 pixels as words, by integers; the words whose scaled sum is an
// exact multiple of 1000 (where the double formula decides) are marked in *redo.
ROVFCS_AVX512_INLINE __m512i quotients32(__m512i lo, __m512i hi, const HalfIndex& index,
                                         __mmask32* redo) {
    // scaled = 98 B + 504 G + 257 R = 8 u + v with u = 63 G + 32 R and v = 98 B + R, both
    // below 2^15, so x = floor(scaled / 8) = u + v / 8 and scaled mod 8 = v mod 8.
    const __m512i u = _mm512_maddubs_epi16(_mm512_permutex2var_epi8(lo, index.greenRed, hi),
                                           _mm512_set1_epi16(32 << 8 | 63));
    const __m512i v = _mm512_maddubs_epi16(_mm512_permutex2var_epi8(lo, index.blueRed, hi),
                                           _mm512_set1_epi16(1 << 8 | 98));
    const __m512i x = _mm512_add_epi16(u, _mm512_srli_epi16(v, 3));
    // t = floor(2 x * 33555 / 2^16) holds floor(x / 125) in its bits 7 and up, and its low 7
    // bits are 0 exactly where x is a multiple of 125 (for every x up to 27380; 2 x < 2^16).
    // An exact multiple of 1000 also has v mod 8 = 0. Black (t = 0) is exact in both formulas
    // and stays off that path.
    const __m512i t = _mm512_mulhi_epu16(_mm512_add_epi16(x, x), _mm512_set1_epi16(short(33555)));
    const __m512i lowBits =
        _mm512_ternarylogic_epi64(t, v, _mm512_set1_epi16(7), 0xF8);  // t | (v & 7)
    *redo =
        _mm512_mask_testn_epi16_mask(_mm512_test_epi16_mask(t, t), lowBits, _mm512_set1_epi16(127));
    return _mm512_srli_epi16(t, 7);
}

// Of the pixels marked in redo (exact multiples of 1000), those where the double formula
// lands just below the integer and truncates one lower.
ROVFCS_AVX512_COLD uint64_t truncatedLower(const uint8_t* p, uint64_t redo) {
    uint64_t lower = 0;
    for (; redo != 0; redo &= redo - 1) {
        const unsigned pixel = unsigned(__builtin_ctzll(redo));
        const uint8_t* px = p + 3 * pixel;
        if (lumaOfPixel(px[0], px[1], px[2]) * 1000 <
            98 * px[0] + 504 * px[1] + 257 * px[2] + 16000)
            lower |= uint64_t{1} << pixel;
    }
    return lower;
}

// Luminance minus 16 of the 64 pixels at p, the first `count` of them (1..64) read (the rest
// read as black), uncorrected: the marked pixels, whose value the double formula decides,
// are returned in *redo.
template <bool Whole>
ROVFCS_AVX512_INLINE __m512i luma64Marked(const Constants& k, const uint8_t* p, size_t count,
                                          uint64_t* redo) {
    __m512i b0, b1, b2;
    if (Whole) {
        b0 = _mm512_loadu_si512(p);
        b1 = _mm512_loadu_si512(p + 64);
        b2 = _mm512_loadu_si512(p + 128);
    } else {
        const size_t bytes = 3 * count;
        auto part = [bytes](size_t from) -> __mmask64 {
            if (bytes <= from)
                return 0;
            return bytes - from >= 64 ? ~__mmask64{0} : (__mmask64{1} << (bytes - from)) - 1;
        };
        b0 = _mm512_maskz_loadu_epi8(part(0), p);
        b1 = _mm512_maskz_loadu_epi8(part(64), p + 64);
        b2 = _mm512_maskz_loadu_epi8(part(128), p + 128);
    }
    __mmask32 redoFirst, redoSecond;
    const __m512i first = quotients32(b0, b1, k.first, &redoFirst);
    const __m512i second = quotients32(b1, b2, k.second, &redoSecond);
    *redo = uint64_t(redoFirst) | uint64_t(redoSecond) << 32;
    return _mm512_permutex2var_epi8(first, k.lowBytes, second);
}

ROVFCS_AVX512_INLINE __m512i corrected(const uint8_t* p, __m512i bytes, uint64_t redo) {
    if (__builtin_expect(redo != 0, 0))
        return _mm512_mask_sub_epi8(bytes, truncatedLower(p, redo), bytes, _mm512_set1_epi8(1));
    return bytes;
}

// Hands each block of a row, corrected, to use(first pixel, luminance - 16, pixels), in order;
// only the last block may hold fewer than 64 pixels (its other bytes are 0). Whole blocks are
// computed one ahead, so that a block's marks are known well before its correction is
// decided: a mispredicted branch then costs less.
template <class Use>
ROVFCS_AVX512_INLINE void forEachBlock(const uint8_t* bgr, size_t n, Use& use) {
    const Constants k = constants();
    size_t i = 0;
    if (n >= 64) {
        uint64_t redo;
        __m512i y = luma64Marked<true>(k, bgr, 64, &redo);
        for (;;) {
            const bool more = i + 128 <= n;
            uint64_t redoNext = 0;
            __m512i next = y;
            if (more)
                next = luma64Marked<true>(k, bgr + 3 * (i + 64), 64, &redoNext);
            use(i, corrected(bgr + 3 * i, y, redo), 64);
            i += 64;
            if (!more)
                break;
            y = next;
            redo = redoNext;
        }
    }
    if (i < n) {
        uint64_t redo;
        const __m512i y = luma64Marked<false>(k, bgr + 3 * i, n - i, &redo);
        use(i, corrected(bgr + 3 * i, y, redo), n - i);
    }
}

ROVFCS_AVX512_INLINE __mmask64 firstBytes(size_t count) {
    return count >= 64 ? ~__mmask64{0} : (__mmask64{1} << count) - 1;
}

ROVFCS_AVX512_INLINE uint64_t sum64(__m512i v) {
    alignas(64) uint64_t lanes[8];
    _mm512_store_si512(lanes, v);
    uint64_t total = 0;
    for (uint64_t lane : lanes)
        total += lane;
    return total;
}

// Stores Y and sums it.
struct StoreAndSum {
    uint8_t* luma;
    __m512i total = _mm512_setzero_si512();

    ROVFCS_AVX512_INLINE void operator()(size_t i, __m512i y, size_t count) {
        total = _mm512_add_epi64(total,
                                 _mm512_sad_epu8(y, _mm512_setzero_si512()));  // beyond the row: 0
        const __m512i value = _mm512_add_epi8(y, _mm512_set1_epi8(16));
        if (count == 64)
            _mm512_storeu_si512(luma + i, value);
        else
            _mm512_mask_storeu_epi8(luma + i, firstBytes(count), value);
    }
};

// The luminance of a row stored as in luma24, and its sum.
ROVFCS_AVX512 uint64_t lumaSum24Avx512(const uint8_t* bgr, size_t n, uint8_t* luma) {
    StoreAndSum use{luma};
    forEachBlock(bgr, n, use);
    return sum64(use.total) + 16 * uint64_t(n);
}

ROVFCS_AVX512 void luma24Avx512(const uint8_t* bgr, size_t n, uint8_t* luma) {
    lumaSum24Avx512(bgr, n, luma);
}

// Sums |Y[i] - Y[i - 1]| from the luminance vectors themselves (the offset of 16 cancels).
struct Differences {
    __m512i leftNeighbour;
    __m512i previous = _mm512_setzero_si512();
    __m512i total = _mm512_setzero_si512();

    ROVFCS_AVX512_INLINE void operator()(size_t i, __m512i y, size_t count) {
        if (i == 0)  // the first pixel is its own left neighbour: no difference
            previous = _mm512_maskz_permutexvar_epi8(~__mmask64{0}, _mm512_setzero_si512(), y);
        __m512i left = _mm512_permutex2var_epi8(previous, leftNeighbour, y);
        if (count < 64) {  // bytes beyond the row give no difference
            y = _mm512_maskz_mov_epi8(firstBytes(count), y);
            left = _mm512_maskz_mov_epi8(firstBytes(count), left);
        }
        total = _mm512_add_epi64(total, _mm512_sad_epu8(y, left));
        previous = y;
    }
};

// Sum of |Y[i + 1] - Y[i]| over the row; nothing is stored.
ROVFCS_AVX512 uint64_t diffSum24Avx512(const uint8_t* bgr, size_t n, uint8_t*) {
    Differences use{leftNeighbourIndex()};
    forEachBlock(bgr, n, use);
    return sum64(use.total);
}

ROVFCS_AVX512 uint64_t sumAbsDiffAvx512(const uint8_t* luma, size_t n)

{
    __m512i total = _mm512_setzero_si512();
    size_t i = 0;
    for (; i + 65 <= n; i += 64)
        total = _mm512_add_epi64(
            total, _mm512_sad_epu8(_mm512_loadu_si512(luma + i), _mm512_loadu_si512(luma + i + 1)));
    return sum64(total) + detail::kScalarKernels.sumAbsDiff(luma + i, n - i);
}

ROVFCS_AVX512 uint64_t sumAvx512(const uint8_t* luma, size_t n) {
    __m512i total = _mm512_setzero_si512();
    size_t i = 0;
    for (; i < n; i += 64)
        total = _mm512_add_epi64(
            total, _mm512_sad_epu8(_mm512_maskz_loadu_epi8(firstBytes(n - i), luma + i),
                                   _mm512_setzero_si512()));
    return sum64(total);
}

// Only the high side is formed: with an integral mean (above == below) the bytes equal to it
// are counted, and the low side is the rest of the row. Counts gather in byte lanes, flushed
// to 64-bit lanes before a lane can pass 255.
template <bool IntegralMean>
ROVFCS_AVX512 void splitHighAvx512(const uint8_t* luma, size_t n, int above, SplitSums* sums) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i mean = _mm512_set1_epi8(char(above));
    __m512i total = zero, highSum = zero, highCount = zero, tieCount = zero;
    size_t i = 0;
    while (i + 64 <= n) {
        __m512i highBytes = zero, tieBytes = zero;
        for (int k = 0; k < 255 && i + 64 <= n; ++k, i += 64) {
            const __m512i y = _mm512_loadu_si512(luma + i);
            const __mmask64 high = _mm512_cmpgt_epu8_mask(y, mean);
            total = _mm512_add_epi64(total, _mm512_sad_epu8(y, zero));
            highSum =
                _mm512_add_epi64(highSum, _mm512_sad_epu8(_mm512_maskz_mov_epi8(high, y), zero));
            highBytes = _mm512_mask_add_epi8(highBytes, high, highBytes, one);
            if (IntegralMean)
                tieBytes =
                    _mm512_mask_add_epi8(tieBytes, _mm512_cmpeq_epu8_mask(y, mean), tieBytes, one);
        }
        highCount = _mm512_add_epi64(highCount, _mm512_sad_epu8(highBytes, zero));
        if (IntegralMean)
            tieCount = _mm512_add_epi64(tieCount, _mm512_sad_epu8(tieBytes, zero));
    }
    addHighSide({sum64(total), sum64(highSum), sum64(highCount), sum64(tieCount)}, luma, i, n,
                above, IntegralMean, sums);
}

}  // namespace

namespace detail {
const LumaKernels kAvx512Kernels = {
    luma24Avx512,    sumAbsDiffAvx512,
    sumAvx512,       splitByHighSide<splitHighAvx512<true>, splitHighAvx512<false>>,
    diffSum24Avx512, lumaSum24Avx512};
}

}  // namespace rovfcs
