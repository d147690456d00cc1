// DFS and MTF on small hand-made images, on every kernel path.
#include <climits>
#include <limits>

#include "FcsTestImage.h"

using fcstest::pathName;
using fcstest::sameBits;
using fcstest::TestImage;
using rovfcs::KernelPath;

namespace {

class FcsMeasure : public ::testing::TestWithParam<KernelPath> {
protected:
    void SetUp() override {
        if (!core.UseKernels(GetParam()))
            GTEST_SKIP() << pathName(GetParam()) << " is not supported on this processor";
    }

    double dfs(const TestImage& image, RECT area, int normalize) {
        EXPECT_EQ(core.SetImage(image.handle()), ROV_OK);
        core.SetDfsSearchArea(&area);
        core.SetDfsNormalizeValue(normalize);
        double value = -1.0;
        EXPECT_EQ(core.CalcDfs(&value), ROV_OK);
        return value;
    }

    // NaN-free marker for "no value written".
    static constexpr double kUntouched = -12345.0;

    double mtf(const TestImage& image, RECT black, RECT white, RECT search) {
        EXPECT_EQ(core.SetImage(image.handle()), ROV_OK);
        core.SetMtfBlackArea(&black);
        core.SetMtfWhiteArea(&white);
        core.SetMtfSearchArea(&search);
        double value = kUntouched;
        EXPECT_EQ(core.CalcMtf(&value), ROV_OK);
        return value;
    }

    CFcsCore core;
};

TEST_P(FcsMeasure, DfsOfAnEightBitRow) {
    TestImage image(3, 1, 8);
    image.setGrey(0, 0, 10);
    image.setGrey(1, 0, 20);
    image.setGrey(2, 0, 5);
    EXPECT_TRUE(sameBits(0.25, dfs(image, {0, 0, 2, 1}, 1)));
    EXPECT_TRUE(sameBits(25.0 / 3000.0 / 100.0, dfs(image, {0, 0, 2, 1}, 3000)));
    EXPECT_TRUE(sameBits(-0.25, dfs(image, {0, 0, 2, 1}, -1)));
    EXPECT_TRUE(sameBits(0.0, dfs(image, {1, 0, 1, 1}, 1)));  // left = right: no pair
    EXPECT_TRUE(sameBits(std::numeric_limits<double>::infinity(), dfs(image, {0, 0, 2, 1}, 0)));
    image.fill(7);
    EXPECT_TRUE(std::isnan(dfs(image, {0, 0, 2, 1}, 0)));  // 0 / 0
}

// The 24-bit luminance through the image: blue, green, red in memory order, rows by stride.
TEST_P(FcsMeasure, DfsReadsTwentyFourBitPixelsByRowStride) {
    TestImage image(5, 2, 24);  // stride 16: pixel (0, 1) starts at byte 16, not 15
    image.fill(0);
    image.setBgr(1, 1, 19, 156, 2);  // luminance 96 next to black (16)
    EXPECT_TRUE(sameBits(0.80, dfs(image, {0, 1, 1, 2}, 1)));
    image.setBgr(1, 1, 0, 0, 255);  // red only: 81
    EXPECT_TRUE(sameBits(0.65, dfs(image, {0, 1, 1, 2}, 1)));
}

TEST_P(FcsMeasure, MtfSplitsAtTheSearchMean) {
    // Row 0: black reference 0, 0; row 1: white reference 200, 200; row 2: the search area.
    TestImage image(4, 3, 8);
    image.fill(0);
    image.setGrey(0, 1, 200);
    image.setGrey(1, 1, 200);
    const BYTE search[] = {0, 0, 100, 100};
    for (int x = 0; x < 4; ++x)
        image.setGrey(x, 2, search[x]);
    EXPECT_TRUE(sameBits(0.5, mtf(image, {0, 0, 1, 1}, {0, 1, 1, 2}, {0, 2, 3, 3})));

    // 0, 50, 100: the pixel equal to the mean goes to neither side, so the contrast is 100.
    image.setGrey(1, 2, 50);
    image.setGrey(2, 2, 100);
    EXPECT_TRUE(sameBits(0.5, mtf(image, {0, 0, 1, 1}, {0, 1, 1, 2}, {0, 2, 2, 3})));
}

TEST_P(FcsMeasure, MtfWithoutValueLeavesOutAndLastResultAlone) {
    TestImage image(4, 2, 8);
    image.fill(0);
    image.setGrey(3, 0, 90);
    image.setGrey(3, 1, 90);
    const double first = mtf(image, {0, 0, 0, 1}, {3, 0, 3, 1}, {2, 0, 3, 1});  // 0, 90 / 90
    EXPECT_TRUE(sameBits(1.0, first));

    // Equal reference means; then a uniform search area.
    EXPECT_EQ(mtf(image, {0, 0, 0, 1}, {1, 0, 1, 1}, {2, 0, 3, 1}), kUntouched);
    EXPECT_EQ(mtf(image, {0, 0, 0, 1}, {3, 0, 3, 1}, {0, 0, 2, 2}), kUntouched);
    double last = 0.0;
    core.GetResult(&last);
    EXPECT_TRUE(sameBits(first, last));

    // An empty black area makes the reference NaN, and NaN is a value.
    EXPECT_TRUE(std::isnan(mtf(image, {0, 0, -1, 1}, {3, 0, 3, 1}, {2, 0, 3, 1})));
}

// {10, 20, 19, 29}: columns 10 to 19 of rows 20 to 28, 90 pixels.
TEST_P(FcsMeasure, AreaIncludesRightAndExcludesBottom) {
    TestImage image(40, 40, 8);
    image.fill(0);
    for (int y = 20; y <= 28; ++y) {
        for (int x = 10; x <= 18; ++x)
            image.setGrey(x, y, 50);
        image.setGrey(19, y, 140);  // the right column differs, so leaving it out shows
    }
    image.setGrey(15, 29, 200);  // just below: must not count
    image.setGrey(1, 0, 100);
    // Black mean (9 x 50 + 140) / 10 = 59 per row; white area 0; search 0, 100.
    EXPECT_TRUE(sameBits(100.0 / 59.0, mtf(image, {10, 20, 19, 29}, {2, 0, 6, 1}, {0, 0, 1, 1})));
    // Per row 90 inside; 50 + 90 + 140 with the columns on either side.
    EXPECT_TRUE(sameBits(810.0 / 100.0, dfs(image, {10, 20, 19, 29}, 1)));
    EXPECT_TRUE(sameBits(2520.0 / 100.0, dfs(image, {9, 20, 20, 29}, 1)));
}

TEST_P(FcsMeasure, ModeChangesNeitherMeasure) {
    std::mt19937 rng(3);
    TestImage image(20, 10, 24);
    image.fillRandom(rng);
    core.SetMode(ROV_FCS_MODE_MTF);
    const double dfsMtfMode = dfs(image, {0, 0, 19, 10}, 3000);
    const double mtfMtfMode = mtf(image, {0, 0, 4, 4}, {5, 5, 9, 9}, {0, 0, 19, 10});
    core.SetMode(ROV_FCS_MODE_DFS);
    EXPECT_TRUE(sameBits(dfsMtfMode, dfs(image, {0, 0, 19, 10}, 3000)));
    EXPECT_TRUE(sameBits(mtfMtfMode, mtf(image, {0, 0, 4, 4}, {5, 5, 9, 9}, {0, 0, 19, 10})));
}

// Other depths have no luminance: DFS gives 0 differences, MTF no value.
TEST_P(FcsMeasure, DepthsWithoutLuminance) {
    std::mt19937 rng(5);
    for (int bits : {16, 32}) {
        TestImage image(8, 4, bits);
        image.fillRandom(rng);
        EXPECT_TRUE(sameBits(0.0, dfs(image, {0, 0, 7, 4}, 3000))) << bits;
        EXPECT_EQ(mtf(image, {0, 0, 1, 1}, {2, 0, 3, 1}, {0, 0, 7, 4}), kUntouched) << bits;
    }
}

// Areas are clipped to the image: the result equals that of the part inside it, and nothing
// outside the pixel memory is read.
TEST_P(FcsMeasure, AreasOutsideTheImageAreClipped) {
    std::mt19937 rng(11);
    for (int bits : {8, 24}) {
        TestImage image(37, 9, bits);  // 24-bit rows of 111 bytes, padded to 112
        image.fillRandom(rng);
        struct Case {
            RECT area;
            RECT inside;
        };
        const Case cases[] = {
            {{-5, -3, 50, 20}, {0, 0, 36, 9}},
            {{30, 4, 36, 9}, {30, 4, 36, 9}},
            {{30, 4, 37, 10}, {30, 4, 36, 9}},
            {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 36, 9}},
            {{40, 0, 50, 9}, {0, 0, -1, 0}},  // wholly right of the image
            {{0, 9, 36, 12}, {0, 0, -1, 0}},  // wholly below it
            {{-10, -10, -1, -1}, {0, 0, -1, 0}},
            {{INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {0, 0, -1, 0}},
        };
        for (const Case& c : cases) {
            EXPECT_TRUE(
                sameBits(fcstest::Reference::dfs(image, c.inside, 7), dfs(image, c.area, 7)))
                << bits << " bits, area " << c.area.left << " " << c.area.top << " " << c.area.right
                << " " << c.area.bottom;
            double expected = kUntouched;
            fcstest::Reference::mtf(image, {0, 0, 3, 3}, {10, 5, 14, 9}, c.inside, &expected);
            EXPECT_TRUE(sameBits(expected, mtf(image, {0, 0, 3, 3}, {10, 5, 14, 9}, c.area)))
                << bits << " bits";
        }
    }
}

// Sums of an 8.8-megapixel image overflow 32 bits; the results must not.
TEST_P(FcsMeasure, LargestCaptureSizeDoesNotOverflowTheSums) {
    TestImage image(4096, 2160, 8);
    for (int y = 0; y < 2160; ++y)
        for (int x = 0; x < 4096; ++x)
            image.setGrey(x, y, x % 2 ? 255 : 0);
    // 4095 x 2160 pairs of difference 255: 2,255,526,000.
    EXPECT_TRUE(sameBits(2255526000.0 / 100.0, dfs(image, {0, 0, 4095, 2160}, 1)));

    // All 255 but one black pixel: the mean lies just under 255 only with a 64-bit sum.
    image.fill(255);
    image.setGrey(0, 0, 0);
    EXPECT_TRUE(sameBits(1.0, mtf(image, {0, 0, 0, 1}, {1, 0, 1, 1}, {0, 0, 4095, 2160})));
}

INSTANTIATE_TEST_SUITE_P(Paths, FcsMeasure,
                         ::testing::Values(KernelPath::Scalar, KernelPath::Sse, KernelPath::Avx2,
                                           KernelPath::Avx512),
                         [](const auto& info) { return std::string(pathName(info.param)); });

TEST(FcsCore, StartsWithDefinedValues) {
    CFcsCore core;
    EXPECT_EQ(core.mode, ROV_FCS_MODE_MTF);
    EXPECT_EQ(core.normalizeValue, 3000);
    for (const RECT* area : {&core.blackArea, &core.whiteArea, &core.searchArea, &core.dfsArea})
        EXPECT_TRUE(area->left == 0 && area->top == 0 && area->right == 100 && area->bottom == 100);
    double result = -1.0;
    core.GetResult(&result);
    EXPECT_EQ(result, 0.0);  // before the first computation
    core.GetResult(nullptr);
}

TEST(FcsCore, NoImageOrNoPixels) {
    CFcsCore core;
    double value = 42.0;
    EXPECT_EQ(core.CalcDfs(&value), ROV_ERR_NO_IMAGE);
    EXPECT_EQ(core.CalcMtf(&value), ROV_ERR_NO_IMAGE);
    EXPECT_EQ(core.SetImage(nullptr), ROV_ERR_NO_IMAGE);
    EXPECT_EQ(value, 42.0);

    // An image over no pixel memory is refused rather than read.
    HDIB empty = DibCreate(nullptr, 16, 16, 3, 4);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(core.SetImage(empty), ROV_OK);
    EXPECT_EQ(core.CalcDfs(&value), ROV_ERR_NO_IMAGE);
    EXPECT_EQ(core.CalcMtf(&value), ROV_ERR_NO_IMAGE);
    EXPECT_EQ(value, 42.0);
    DibDestroy(empty);
}

TEST(FcsCore, BufferFollowsTheImageSize) {
    CFcsCore core;
    TestImage first(64, 32, 24), same(64, 32, 24), other(32, 64, 24);
    ASSERT_EQ(core.SetImage(first.handle()), ROV_OK);
    const BYTE* buffer = core.luminance;
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(core.SetImage(same.handle()), ROV_OK);
    EXPECT_EQ(core.luminance, buffer);  // kept
    EXPECT_EQ(core.SetImage(other.handle()), ROV_OK);
    EXPECT_EQ(core.bufferWidth, 32);
    EXPECT_EQ(core.bufferHeight, 64);

    // SetImage(NULL) keeps the image set before.
    other.fill(0);
    other.setBgr(1, 0, 100, 0, 0);  // luminance 25 next to black (16)
    EXPECT_EQ(core.SetImage(nullptr), ROV_ERR_NO_IMAGE);
    const RECT area = {0, 0, 1, 1};
    core.SetDfsSearchArea(&area);
    core.SetDfsNormalizeValue(1);
    double value = 0.0;
    EXPECT_EQ(core.CalcDfs(&value), ROV_OK);
    EXPECT_TRUE(sameBits(0.09, value));

    core.Cleanup();
    EXPECT_EQ(core.luminance, nullptr);
    EXPECT_EQ(core.bufferWidth, 0);
}

TEST(FcsCore, NullPointersAreIgnored) {
    CFcsCore core;
    core.SetMtfBlackArea(nullptr);
    core.SetMtfWhiteArea(nullptr);
    core.SetMtfSearchArea(nullptr);
    core.SetDfsSearchArea(nullptr);
    EXPECT_EQ(core.dfsArea.right, 100);
    TestImage image(4, 1, 8);
    image.setGrey(1, 0, 100);
    ASSERT_EQ(core.SetImage(image.handle()), ROV_OK);
    const RECT area = {0, 0, 1, 1};
    core.SetDfsSearchArea(&area);
    EXPECT_EQ(core.CalcDfs(nullptr), ROV_OK);
    double last = 0.0;
    core.GetResult(&last);
    EXPECT_TRUE(sameBits(100.0 / 3000.0 / 100.0, last));
}

}  // namespace
