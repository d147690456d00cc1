// Row kernels of the focus measures: luminance of 24-bit pixels and the sums that DFS and
// MTF form over rows of luminance bytes. One table per instruction set; the object picks the
// best one the processor supports at run time, and every table gives identical results.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rovfcs {

enum class KernelPath { Scalar, Sse, Avx2, Avx512 };

struct SplitSums {
    uint64_t highSum = 0;
    uint64_t highCount = 0;
    uint64_t lowSum = 0;
    uint64_t lowCount = 0;
};

struct LumaKernels {
    // Luminance of n pixels (blue, green, red) into n bytes. Reads exactly 3 n bytes.
    void (*luma24)(const uint8_t* bgr, size_t n, uint8_t* luma);
    // Sum of |luma[i + 1] - luma[i]| over i < n - 1.
    uint64_t (*sumAbsDiff)(const uint8_t* luma, size_t n);
    // Sum of n bytes.
    uint64_t (*sum)(const uint8_t* luma, size_t n);
    // Adds the bytes greater than `above` to the high side and those less than `below` to
    // the low side. above lies in [0, 255]; below is above (an integral mean, whose equals
    // go to neither side) or above + 1.
    void (*split)(const uint8_t* luma, size_t n, int above, int below, SplitSums* sums);
    // sumAbsDiff of the luminance of n pixels; `scratch` (n bytes) may receive that row.
    uint64_t (*diffSum24)(const uint8_t* bgr, size_t n, uint8_t* scratch);
    // luma24 of n pixels into `luma`, returning their sum.
    uint64_t (*lumaSum24)(const uint8_t* bgr, size_t n, uint8_t* luma);
};

// The two row measures of 24-bit pixels from a path's luminance and sums, for the paths
// that form them from the stored row.
template <void (*Luma)(const uint8_t*, size_t, uint8_t*),
          uint64_t (*SumAbsDiff)(const uint8_t*, size_t)>
uint64_t diffSum24Stored(const uint8_t* bgr, size_t n, uint8_t* scratch) {
    Luma(bgr, n, scratch);
    return SumAbsDiff(scratch, n);
}

template <void (*Luma)(const uint8_t*, size_t, uint8_t*), uint64_t (*Sum)(const uint8_t*, size_t)>
uint64_t lumaSum24Stored(const uint8_t* bgr, size_t n, uint8_t* luma) {
    Luma(bgr, n, luma);
    return Sum(luma, n);
}

// The table of one path, or nullptr when this processor cannot run it.
const LumaKernels* lumaKernels(KernelPath path);
// The fastest table this processor runs; chosen once.
const LumaKernels& bestLumaKernels();

// A split formed from the high side only, as the vector paths do: over the first `done` bytes
// of the row, the sum of all of them, the sum and count of those above `above`, and the count
// of those equal to it (0 unless the mean is integral). Completes the low side and splits the
// rest of the row.
struct HighSide {
    uint64_t total;
    uint64_t highSum;
    uint64_t highCount;
    uint64_t ties;
};
void addHighSide(const HighSide& high, const uint8_t* luma, size_t done, size_t n, int above,
                 bool integralMean, SplitSums* sums);

// The luminance of one 24-bit pixel as the measures define it: the BT.601 studio-range luma
// with three-decimal coefficients, evaluated in double precision in exactly this order and
// truncated. Every fast path must give this value for every colour.
inline int lumaOfPixel(int blue, int green, int red) {
    return static_cast<int>(((0.257 * red + 0.504 * green) + 0.098 * blue) + 16.0);
}

// The same value through integers: 257 R + 504 G + 98 B + 16000 divided by 1000. Where that
// sum is an exact multiple of 1000 the double evaluation can land just below the integer and
// truncate one lower, so only there the double formula decides.
inline int lumaOfPixelFast(int blue, int green, int red) {
    const int scaled = 257 * red + 504 * green + 98 * blue + 16000;
    const int quotient = scaled / 1000;
    return quotient * 1000 == scaled ? lumaOfPixel(blue, green, red) : quotient;
}

namespace detail {
extern const LumaKernels kScalarKernels;
extern const LumaKernels kSseKernels;
extern const LumaKernels kAvx2Kernels;
extern const LumaKernels kAvx512Kernels;
}  // namespace detail

// The split of a vector path from its high-side forms for an integral and for a fractional
// mean; a mean of 255 or more leaves no high side, which only the scalar form handles.
template <void (*IntegralMean)(const uint8_t*, size_t, int, SplitSums*),
          void (*FractionalMean)(const uint8_t*, size_t, int, SplitSums*)>
void splitByHighSide(const uint8_t* luma, size_t n, int above, int below, SplitSums* sums) {
    if (above >= 255)
        detail::kScalarKernels.split(luma, n, above, below, sums);
    else if (above == below)
        IntegralMean(luma, n, above, sums);
    else
        FractionalMean(luma, n, above, sums);
}

}  // namespace rovfcs
