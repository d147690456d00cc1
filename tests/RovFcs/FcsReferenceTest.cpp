// DFS and MTF of random images and areas against the plain definitions, bit for bit.
#include "FcsTestImage.h"

using fcstest::pathName;
using fcstest::Reference;
using fcstest::sameBits;
using fcstest::supportedPaths;
using fcstest::TestImage;
using rovfcs::KernelPath;

namespace {

// Non-empty mostly, sometimes a single column or row, always within the image.
RECT randomArea(std::mt19937& rng, int width, int height) {
    // Both bounds are inclusive, as uniform_int_distribution draws from the closed range [lo, hi].
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RECT area;
    // Right is an inclusive column and bottom an exclusive row, as the measures read them, so
    // every area covers at least one pixel. Width 5 gives left 0 to 4 and right from left to 4;
    // height 1 gives top 0 and bottom 1.
    area.left = pick(0, width - 1);
    area.right = pick(area.left, width - 1);
    area.top = pick(0, height - 1);
    area.bottom = pick(area.top + 1, height);
    return area;
}

// Formats a RECT as {left, top, right, bottom} for failure messages.
std::string describe(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

TEST(FcsReference, RandomImagesAndAreasOnEveryPath) {
    for (KernelPath path : supportedPaths()) {
        // Seeded afresh for each path so that every path meets the same sequence of images, areas
        // and normalize values.
        std::mt19937 rng(2024);
        CFcsCore core;
        ASSERT_TRUE(core.UseKernels(path));
        for (int round = 0; round < 300; ++round) {
            // Odd rounds use 24-bit pixels and even rounds 8-bit.
            const int bits = round % 2 ? 24 : 8;
            // Rounds with round % 3 == 0 allow widths up to 400 for longer rows; the others allow
            // up to 80.
            const int width = std::uniform_int_distribution<int>(1, round % 3 ? 80 : 400)(rng);
            const int height = std::uniform_int_distribution<int>(1, 12)(rng);
            TestImage image(width, height, bits);
            // Few levels in some rounds, so that pixels tie with the search mean.
            image.fillRandom(rng, round % 4 == 0 ? 3 : 256);
            ASSERT_EQ(core.SetImage(image.handle()), ROV_OK);
            const std::string where = std::string(pathName(path)) + ", round " +
                                      std::to_string(round) + ", " + std::to_string(width) + " x " +
                                      std::to_string(height) + " x " + std::to_string(bits);

            const RECT dfsArea = randomArea(rng, width, height);
            // Drawn from 1 upward, so the reference never divides by zero here.
            const int normalize = std::uniform_int_distribution<int>(1, 5000)(rng);
            core.SetDfsSearchArea(&dfsArea);
            core.SetDfsNormalizeValue(normalize);
            double value = 0.0;
            ASSERT_EQ(core.CalcDfs(&value), ROV_OK);
            EXPECT_TRUE(sameBits(Reference::dfs(image, dfsArea, normalize), value))
                << where << ", DFS area " << describe(dfsArea);

            const RECT black = randomArea(rng, width, height);
            const RECT white = randomArea(rng, width, height);
            const RECT search = randomArea(rng, width, height);
            core.SetMtfBlackArea(&black);
            core.SetMtfWhiteArea(&white);
            core.SetMtfSearchArea(&search);
            double expected = -1.0;
            // Reference::mtf writes expected only when it returns true. Otherwise the core must
            // also leave actual at its -1.0 start, which the comparison below checks.
            const bool hasValue = Reference::mtf(image, black, white, search, &expected);
            double actual = -1.0;
            ASSERT_EQ(core.CalcMtf(&actual), ROV_OK);
            EXPECT_TRUE(sameBits(hasValue ? expected : -1.0, actual))
                << where << ", black " << describe(black) << ", white " << describe(white)
                << ", search " << describe(search);
        }
    }
}

}  // namespace
