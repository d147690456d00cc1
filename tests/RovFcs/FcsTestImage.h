// Images over exactly-sized pixel memory (so that a read past the last row is caught), the
// measures written plainly from their definition, and the kernel paths this processor runs.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "FcsCore.h"
#include "LumaKernels.h"
#include "RovFcs/RovFcs.h"

namespace fcstest {

// Owns the pixel bytes and a DIB handle made over them, so setGrey, setBgr and fill after
// construction change what the core reads through handle(). Copying is deleted because two copies
// would both destroy the same handle.
class TestImage {
public:
    // bitCount 8, 16, 24 or 32; rows padded to 4 bytes, top-down.
    TestImage(int width, int height, int bitCount)
        : m_width(width),
          m_height(height),
          m_bytesPerPixel(bitCount / 8),
          m_stride((width * (bitCount / 8) + 3) / 4 * 4),
          m_pixels(size_t(m_stride) * size_t(height)),
          m_dib(DibCreate(m_pixels.data(), width, height, bitCount == 8 ? 1 : bitCount / 8, 4)) {}
    ~TestImage() { DibDestroy(m_dib); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    HDIB handle() const { return m_dib; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int bytesPerPixel() const { return m_bytesPerPixel; }
    // Byte offset y * stride + x * bytes per pixel, computed in size_t, with no bounds check. The
    // constructor rounds the stride up to 4 bytes: width 37 at 24 bits is 111 bytes, padded to
    // 112.
    BYTE* pixel(int x, int y) {
        return m_pixels.data() + size_t(y) * m_stride + size_t(x) * m_bytesPerPixel;
    }
    const BYTE* pixel(int x, int y) const {
        return m_pixels.data() + size_t(y) * m_stride + size_t(x) * m_bytesPerPixel;
    }
    void setGrey(int x, int y, BYTE value) { *pixel(x, y) = value; }
    // Memory order is blue, green, red, which luminance reads as p[0], p[1], p[2].
    void setBgr(int x, int y, BYTE blue, BYTE green, BYTE red) {
        BYTE* p = pixel(x, y);
        p[0] = blue;
        p[1] = green;
        p[2] = red;
    }
    void fill(BYTE value) { std::fill(m_pixels.begin(), m_pixels.end(), value); }
    // Random bytes; with few levels, pixels repeat so that ties with a mean occur.
    void fillRandom(std::mt19937& rng, int levels = 256) {
        // Level k becomes k * 255 / (levels - 1) in integer arithmetic, so levels 3 gives 0, 127
        // and 255. The max keeps levels 1 from dividing by zero and makes every byte 0.
        std::uniform_int_distribution<int> level(0, levels - 1);
        for (BYTE& b : m_pixels)
            b = BYTE(level(rng) * 255 / std::max(levels - 1, 1));
    }

private:
    int m_width;
    int m_height;
    int m_bytesPerPixel;
    int m_stride;
    // Declared before m_dib, so the vector exists before DibCreate receives its data().
    std::vector<BYTE> m_pixels;
    HDIB m_dib;
};

// The measures as defined: an integer luminance per pixel (the double formula truncated),
// a [column][row] buffer for DFS, double sums for the MTF split. Only the area sums are
// 64-bit, so that the large-image cases stay defined.
struct Reference {
    // Returns false and leaves out unwritten for 2- and 4-byte pixels, which have no luminance.
    static bool luminance(const TestImage& image, int x, int y, int* out) {
        const BYTE* p = image.pixel(x, y);
        if (image.bytesPerPixel() == 1) {
            *out = p[0];
            return true;
        }
        // Red and green are summed first, then blue, then 16, all in double, and the result is
        // truncated toward zero. For example, (0, 0, 255) gives 65.535 + 16 = 81.535, so 81.
        if (image.bytesPerPixel() == 3) {
            *out = int(((0.257 * p[2] + 0.504 * p[1]) + 0.098 * p[0]) + 16.0);
            return true;
        }
        return false;
    }

    // Right is inclusive and bottom exclusive. An area without luminance pixels gives 0 / 0, a
    // NaN, which mtf carries into its result.
    static double mean(const TestImage& image, const RECT& area) {
        int64_t sum = 0;
        int count = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x) {
                int value;
                if (luminance(image, x, y, &value)) {
                    sum += value;
                    ++count;
                }
            }
        return double(sum) / double(count);
    }

    static double dfs(const TestImage& image, const RECT& area, int normalize) {
        // Sized to the whole image and zeroed, so pixels without luminance count as 0. The area
        // must lie inside the image, since the indexes are not clipped.
        std::vector<std::vector<int>> lum(image.width(), std::vector<int>(image.height(), 0));
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x <= area.right; ++x)
                luminance(image, x, y, &lum[x][y]);
        int64_t d = 0;
        // Only pairs with x and x + 1 both inside the area count. Row 10, 20, 5 over {0, 0, 2, 1}
        // gives 10 + 15 = 25, so 0.25 with normalize 1; a one-column area has no pairs.
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                d += std::abs(lum[x + 1][y] - lum[x][y]);
        // Divided by normalize and then by 100; normalize 0 gives infinity, or NaN when d is 0.
        return double(d) / double(normalize) / 100.0;
    }

    // False when the computation ends without a value.
    static bool mtf(const TestImage& image, const RECT& black, const RECT& white,
                    const RECT& search, double* out) {
        const double meanBlack = mean(image, black);
        const double meanWhite = mean(image, white);
        double c = meanWhite - meanBlack;
        if (c < 0)
            c = -c;
        // A NaN contrast passes both tests and reaches the result as NaN; only an exact zero ends
        // without a value.
        if (c == 0)
            return false;
        const double m = mean(image, search);
        double highSum = 0.0, lowSum = 0.0;
        int highCount = 0, lowCount = 0;
        for (int y = search.top; y < search.bottom; ++y)
            for (int x = search.left; x <= search.right; ++x) {
                int value;
                if (!luminance(image, x, y, &value))
                    continue;
                // Pixels equal to the search mean join neither side: 0, 50, 100 with mean 50
                // leaves 100 - 0.
                if (value > m) {
                    highSum += value;
                    ++highCount;
                } else if (value < m) {
                    lowSum += value;
                    ++lowCount;
                }
            }
        const double highMean = highCount ? highSum / highCount : 0.0;
        const double lowMean = lowCount ? lowSum / lowCount : 0.0;
        double a = highMean - lowMean;
        if (a < 0)
            a = -a;
        if (a == 0)
            return false;
        *out = a / c;
        return true;
    }
};

inline const char* pathName(rovfcs::KernelPath path) {
    switch (path) {
    case rovfcs::KernelPath::Scalar: return "scalar";
    case rovfcs::KernelPath::Sse: return "SSSE3";
    case rovfcs::KernelPath::Avx2: return "AVX2";
    case rovfcs::KernelPath::Avx512: return "AVX512";
    }
    return "?";
}

// Every path this processor runs, the scalar one always.
inline std::vector<rovfcs::KernelPath> supportedPaths() {
    // A null kernel table from lumaKernels marks a path this processor lacks.
    std::vector<rovfcs::KernelPath> paths;
    for (auto path : {rovfcs::KernelPath::Scalar, rovfcs::KernelPath::Sse, rovfcs::KernelPath::Avx2,
                      rovfcs::KernelPath::Avx512})
        if (rovfcs::lumaKernels(path))
            paths.push_back(path);
        else
            std::printf("kernel path %s not supported here; not tested\n", pathName(path));
    return paths;
}

// Doubles compared bit for bit (NaN payloads and signs included).
inline ::testing::AssertionResult sameBits(double expected, double actual) {
    // Compares representations, so 0.0 and -0.0 differ and a NaN equals only a NaN with the same
    // bits.
    if (std::bit_cast<uint64_t>(expected) == std::bit_cast<uint64_t>(actual))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << expected << " (0x" << std::hex << std::bit_cast<uint64_t>(expected)
           << "), got " << actual << " (0x" << std::bit_cast<uint64_t>(actual) << ")";
}

}  // namespace fcstest
