// The row kernels of every path against the definitions, including every 24-bit colour.
#include <algorithm>
#include <memory>

#include "FcsTestImage.h"

using fcstest::pathName;
using fcstest::supportedPaths;
using rovfcs::KernelPath;
using rovfcs::LumaKernels;

namespace {

int lumaDefinition(int blue, int green, int red) {
    return int(((0.257 * red + 0.504 * green) + 0.098 * blue) + 16.0);
}

TEST(LumaKernel, EveryColourMatchesTheDoubleFormulaOnEveryPath) {
    // One row per red value: 65,536 pixels of every green and blue.
    std::vector<BYTE> row(65536 * 3);
    std::vector<BYTE> luma(65536);
    const LumaKernels& scalarSums = *rovfcs::lumaKernels(KernelPath::Scalar);
    for (KernelPath path : supportedPaths()) {
        const LumaKernels* kernels = rovfcs::lumaKernels(path);
        int mismatches = 0;
        int belowExact = 0;
        for (int red = 0; red < 256; ++red) {
            for (int i = 0; i < 65536; ++i) {
                row[3 * i] = BYTE(i & 0xFF);    // blue
                row[3 * i + 1] = BYTE(i >> 8);  // green
                row[3 * i + 2] = BYTE(red);
            }
            kernels->luma24(row.data(), 65536, luma.data());
            // The fused row measures see the same luminance, the corrected colours included.
            std::vector<BYTE> stored(65536);
            const uint64_t sum = kernels->lumaSum24(row.data(), 65536, stored.data());
            EXPECT_EQ(stored, luma) << pathName(path) << " red " << red;
            EXPECT_EQ(sum, scalarSums.sum(luma.data(), 65536)) << pathName(path) << " red " << red;
            EXPECT_EQ(kernels->diffSum24(row.data(), 65536, stored.data()),
                      scalarSums.sumAbsDiff(luma.data(), 65536))
                << pathName(path) << " red " << red;
            for (int i = 0; i < 65536; ++i) {
                const int blue = i & 0xFF, green = i >> 8;
                const int expected = lumaDefinition(blue, green, red);
                if (luma[i] != expected && ++mismatches <= 5)
                    ADD_FAILURE() << pathName(path) << ": (B, G, R) = (" << blue << ", " << green
                                  << ", " << red << ") gives " << int(luma[i]) << ", expected "
                                  << expected;
                if (expected < (257 * red + 504 * green + 98 * blue + 16000) / 1000)
                    ++belowExact;
            }
        }
        EXPECT_EQ(mismatches, 0) << pathName(path);
        // The colours where the double evaluation truncates one below exact arithmetic.
        EXPECT_EQ(belowExact, 366);
    }
}

// Every colour whose scaled sum is an exact multiple of 1000, shuffled into one row: blocks
// where every pixel needs the double formula, the ones it truncates lower next to each other,
// at block edges and in the row's last pixels.
TEST(LumaKernel, RowOfExactMultiplesOfAThousand) {
    std::vector<BYTE> bgr;
    for (int red = 0; red < 256; ++red)
        for (int green = 0; green < 256; ++green)
            for (int blue = 0; blue < 256; ++blue)
                if ((98 * blue + 504 * green + 257 * red) % 1000 == 0)
                    bgr.insert(bgr.end(), {BYTE(blue), BYTE(green), BYTE(red)});
    const size_t n = bgr.size() / 3;
    ASSERT_EQ(n, 16774u);
    std::mt19937 rng(11);
    for (size_t i = n - 1; i > 0; --i) {
        const size_t j = std::uniform_int_distribution<size_t>(0, i)(rng);
        std::swap_ranges(bgr.begin() + 3 * i, bgr.begin() + 3 * i + 3, bgr.begin() + 3 * j);
    }
    std::vector<BYTE> expected(n);
    for (size_t i = 0; i < n; ++i)
        expected[i] = BYTE(lumaDefinition(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]));

    const LumaKernels& scalar = *rovfcs::lumaKernels(KernelPath::Scalar);
    for (KernelPath path : supportedPaths()) {
        const LumaKernels& kernels = *rovfcs::lumaKernels(path);
        for (size_t length : {n, n - 1, size_t(130), size_t(64), size_t(63)}) {
            std::vector<BYTE> luma(length);
            kernels.luma24(bgr.data(), length, luma.data());
            EXPECT_TRUE(std::equal(luma.begin(), luma.end(), expected.begin()))
                << pathName(path) << " n=" << length;
            EXPECT_EQ(kernels.lumaSum24(bgr.data(), length, luma.data()),
                      scalar.sum(expected.data(), length))
                << pathName(path) << " n=" << length;
            EXPECT_EQ(kernels.diffSum24(bgr.data(), length, luma.data()),
                      scalar.sumAbsDiff(expected.data(), length))
                << pathName(path) << " n=" << length;
        }
    }
}

TEST(LumaKernel, KnownColours) {
    struct Case {
        BYTE blue, green, red;
        int luma;
    };
    const Case cases[] = {
        {0, 0, 0, 16},    {255, 255, 255, 235}, {0, 0, 255, 81},
        {0, 255, 0, 144}, {255, 0, 0, 40},      {19, 156, 2, 96},  // 96.99999999999999 in doubles
        {195, 94, 2, 83},  // the blue term added last; added first it would give 82
    };
    for (KernelPath path : supportedPaths()) {
        for (const Case& c : cases) {
            const BYTE pixel[3] = {c.blue, c.green, c.red};
            BYTE luma = 0;
            rovfcs::lumaKernels(path)->luma24(pixel, 1, &luma);
            EXPECT_EQ(int(luma), c.luma) << pathName(path) << " (" << int(c.blue) << ", "
                                         << int(c.green) << ", " << int(c.red) << ")";
        }
    }
}

// Each row in memory of exactly its size, so that a block reading past a row's end is caught
// by the address sanitizer.
TEST(LumaKernel, EveryRowLengthMatchesScalarWithoutReadingPastTheRow) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    const LumaKernels& scalar = *rovfcs::lumaKernels(KernelPath::Scalar);
    for (KernelPath path : supportedPaths()) {
        const LumaKernels& kernels = *rovfcs::lumaKernels(path);
        // Short rows around the vector widths, and rows long enough for the byte counters
        // of the split to fill and flush (255 blocks of 32).
        std::vector<size_t> lengths;
        for (size_t n = 0; n <= 100; ++n)
            lengths.push_back(n);
        for (size_t n : {8159, 8160, 8161, 8192, 20000})
            lengths.push_back(n);
        for (size_t n : lengths) {
            auto bgr = std::make_unique<BYTE[]>(3 * n);
            auto luma = std::make_unique<BYTE[]>(n);
            // Long rows: every byte on the high side of a low threshold, or all equal to 200,
            // so that a counter lane reaches its limit.
            for (size_t i = 0; i < 3 * n; ++i)
                bgr[i] = n == 20000 ? 200 : n > 100 ? BYTE(byte(rng) | 0x80) : BYTE(byte(rng));
            kernels.luma24(bgr.get(), n, luma.get());
            for (size_t i = 0; i < n; ++i)
                ASSERT_EQ(luma[i], lumaDefinition(bgr[3 * i], bgr[3 * i + 1], bgr[3 * i + 2]))
                    << pathName(path) << " n=" << n << " i=" << i;

            // The fused row measures, each row in memory of exactly its size too.
            auto stored = std::make_unique<BYTE[]>(n);
            ASSERT_EQ(kernels.lumaSum24(bgr.get(), n, stored.get()), scalar.sum(luma.get(), n))
                << pathName(path) << " n=" << n;
            ASSERT_TRUE(std::equal(stored.get(), stored.get() + n, luma.get()))
                << pathName(path) << " n=" << n;
            ASSERT_EQ(kernels.diffSum24(bgr.get(), n, stored.get()),
                      scalar.sumAbsDiff(luma.get(), n))
                << pathName(path) << " n=" << n;

            // The sums over the same row of bytes.
            const BYTE* y = bgr.get();
            ASSERT_EQ(kernels.sumAbsDiff(y, n), scalar.sumAbsDiff(y, n))
                << pathName(path) << " n=" << n;
            ASSERT_EQ(kernels.sum(y, n), scalar.sum(y, n)) << pathName(path) << " n=" << n;
            for (int above : {0, 1, 127, 128, 200, 254, 255}) {
                const int below = above == 255 ? 255 : above + (n % 2);
                rovfcs::SplitSums fast, plain;
                kernels.split(y, n, above, below, &fast);
                scalar.split(y, n, above, below, &plain);
                ASSERT_EQ(fast.highSum, plain.highSum)
                    << pathName(path) << " n=" << n << " above=" << above;
                ASSERT_EQ(fast.highCount, plain.highCount)
                    << pathName(path) << " n=" << n << " above=" << above;
                ASSERT_EQ(fast.lowSum, plain.lowSum)
                    << pathName(path) << " n=" << n << " below=" << below;
                ASSERT_EQ(fast.lowCount, plain.lowCount)
                    << pathName(path) << " n=" << n << " below=" << below;
            }
        }
    }
}

TEST(LumaKernel, ScalarSumsFollowTheirDefinitions) {
    const LumaKernels& scalar = *rovfcs::lumaKernels(KernelPath::Scalar);
    const BYTE y[] = {10, 20, 5, 5, 255, 0};
    EXPECT_EQ(scalar.sumAbsDiff(y, 6), 10u + 15u + 0u + 250u + 255u);
    EXPECT_EQ(scalar.sumAbsDiff(y, 1), 0u);
    EXPECT_EQ(scalar.sum(y, 6), 295u);
    rovfcs::SplitSums sums;
    scalar.split(y, 6, 10, 11, &sums);  // mean 10.x: 10 goes low
    EXPECT_EQ(sums.highSum, 275u);
    EXPECT_EQ(sums.highCount, 2u);
    EXPECT_EQ(sums.lowSum, 20u);
    EXPECT_EQ(sums.lowCount, 4u);
    rovfcs::SplitSums tie;
    scalar.split(y, 6, 5, 5, &tie);  // mean exactly 5: the fives go to neither side
    EXPECT_EQ(tie.highCount, 3u);
    EXPECT_EQ(tie.lowCount, 1u);
}

}  // namespace
