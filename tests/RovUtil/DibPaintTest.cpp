/*
 * Tests of DibDraw and DibPaint painting images onto a TestCanvas framebuffer. They cover
 * one-to-one copies, crops, nearest-pixel stretching, clipping of rectangles that reach beyond the
 * image or canvas, extreme rectangles that must map without overflow, missing contexts or images,
 * and 8-bit images shown through their grey ramp. Each test builds the expected colour of every
 * canvas pixel from TestImage::pixel or the background and reads any difference from
 * TestCanvas::mismatches.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "CanvasSupport.h"
#include "ImageSupport.h"
#include "RovUtil/RovUtil.h"

namespace {

// The canvas colour before drawing; any pixel a draw must not touch still holds it.
const uint32_t Background = 0x00405060;

TEST(DibPaintTest, WholeImageIsCopiedOneToOne) {
    TestImage image(640, 480);
    TestCanvas canvas(640, 480, Background);
    // A full draw returns 480, the image's height.
    EXPECT_EQ(DibDraw(canvas.dc(), image.dib(), nullptr, nullptr), 480);
    EXPECT_EQ(canvas.mismatches([&](int x, int y) { return image.pixel(x, y); }), "");
    // The stretch mode stays set on the context.
    EXPECT_EQ(GetStretchBltMode(canvas.dc()), COLORONCOLOR);
}

TEST(DibPaintTest, CropShowsTheSourceRowsTopRowOnTop) {
    TestImage image(640, 480);
    TestCanvas canvas(800, 200, Background);
    // Both rectangles are 100 pixels square, so the copy is 1:1. Canvas pixel (x, y) shows source
    // (x - 600, y + 40); for example (700, 10) shows (100, 50).
    RECT dst = {700, 10, 799, 109};
    RECT src = {100, 50, 199, 149};
    EXPECT_GT(DibDraw(canvas.dc(), image.dib(), &dst, &src), 0);
    EXPECT_EQ(canvas.mismatches([&](int x, int y) {
        if (x >= 700 && y >= 10 && y <= 109)
            return image.pixel(x - 600, y + 40);
        return Background;
    }),
              "");
}

TEST(DibPaintTest, StretchTakesTheNearestPixel) {
    TestImage image(640, 480);
    TestCanvas canvas(340, 260, Background);
    RECT dst = {10, 10, 329, 249};
    // A 320 x 240 destination for the 640 x 480 image halves both directions.
    EXPECT_GT(DibDraw(canvas.dc(), image.dib(), &dst, nullptr), 0);
    // Halving: each destination pixel shows one of the two source pixels it covers.
    EXPECT_EQ(canvas.mismatches([&](int x, int y) {
        if (x < 10 || x > 329 || y < 10 || y > 249)
            return Background;
        uint32_t got = canvas.at(x, y);
        int sx = 2 * (x - 10), sy = 2 * (y - 10);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                if (got == image.pixel(sx + dx, sy + dy))
                    return got;
        // When none of the four source pixels match, the top-left one is named in the report.
        return image.pixel(sx, sy);
    }),
              "");
}

struct ClipCase {
    const char* name;
    RECT dst, src;
    bool draws;
    // The picture pixel a canvas pixel shows, or false for background.
    std::function<bool(int x, int y, int& px, int& py)> shows;
};

// An 8 x 6 image on a 20 x 20 canvas: only the parts of the rectangles that lie inside the
// image are drawn, and nothing is read outside its pixels.
TEST(DibPaintTest, RectanglesReachingOutsideDrawOnlyWhatLiesInside) {
    // All cases use an 8 x 6 image on a 20 x 20 canvas.
    const ClipCase cases[] = {
        {"1:1, source above and left of the image",
         {5, 5, 12, 10},
         {-3, -2, 4, 3},
         true,
         [](int x, int y, int& px, int& py) {
             // The source spans -3..4 by -2..3, so image columns 0..4 and rows 0..3 land at 5 + 3
             // = 8 to 12 and 5 + 2 = 7 to 10.
             px = x - 8, py = y - 7;
             return x >= 8 && x <= 12 && y >= 7 && y <= 10;
         }},
        {"1:1, source below and right of the image",
         {0, 0, 7, 5},
         {5, 4, 12, 9},
         true,
         [](int x, int y, int& px, int& py) {
             // Image columns 5..7 and rows 4..5 lie inside, and they land at 0..2 by 0..1.
             px = x + 5, py = y + 4;
             return x <= 2 && y <= 1;
         }},
        {"1:1, source wholly outside",
         {0, 0, 5, 5},
         {20, 20, 25, 25},
         false,
         [](int, int, int&, int&) { return false; }},
        {"1:1, destination above and left of the canvas",
         {-3, -3, 4, 2},
         {0, 0, 7, 5},
         true,
         [](int x, int y, int& px, int& py) {
             // Only canvas columns 0..4 and rows 0..2 of the destination are on the canvas; each
             // shows image pixel (x + 3, y + 3).
             px = x + 3, py = y + 3;
             return x <= 4 && y <= 2;
         }},
        {"1:1, destination beyond the canvas",
         {15, 17, 22, 22},
         {0, 0, 7, 5},
         true,
         [](int x, int y, int& px, int& py) {
             px = x - 15, py = y - 17;
             // Only 15..19 by 17..19 lies on the 20 x 20 canvas.
             return x >= 15 && y >= 17;
         }},
        {"stretch, source twice as wide, left half outside",
         {0, 0, 7, 5},
         {-8, 0, 7, 5},
         true,
         [](int x, int y, int& px, int& py) {
             // A 16-wide source onto 8 columns is 2:1. Image columns 0..7 are the source's right
             // half and land on columns 4..7, at px = 2 × (x - 4).
             px = 2 * (x - 4), py = y;
             return x >= 4 && x <= 7 && y <= 5;
         }},
        {"stretch, source wholly outside",
         {0, 0, 15, 11},
         {-20, -20, -13, -15},
         false,
         [](int, int, int&, int&) { return false; }},
        {"reversed destination",
         {7, 5, 0, 0},
         {0, 0, 7, 5},
         false,
         [](int, int, int&, int&) { return false; }},
    };
    for (const ClipCase& c : cases) {
        TestImage image(8, 6);
        TestCanvas canvas(20, 20, Background);
        int result = DibDraw(canvas.dc(), image.dib(), &c.dst, &c.src);
        // Only whether anything was drawn is checked, as a non-zero return.
        EXPECT_EQ(result != 0, c.draws) << c.name;
        EXPECT_EQ(canvas.mismatches([&](int x, int y) {
            int px = 0, py = 0;
            if (!c.shows(x, y, px, py))
                return Background;
            uint32_t got = canvas.at(x, y);
            // A halved column may show either source column it covers.
            if (c.src.right - c.src.left != c.dst.right - c.dst.left &&
                got == image.pixel(px + 1, py))
                return got;
            return image.pixel(px, py);
        }),
                  "")
            << c.name;
    }
}

// Rectangles spanning the whole int range: the mapping must neither overflow (the
// sanitizer build aborts on that) nor draw anything but what the rectangles put on the canvas.
TEST(DibPaintTest, ExtremeRectanglesMapWithoutOverflow) {
    const int lo = INT_MIN, hi = INT_MAX;
    TestImage image(8, 6);
    const uint32_t corner = image.pixel(0, 0);
    struct Case {
        const char* name;
        RECT dst, src;
        std::function<uint32_t(int x, int y)> expected;  // null: only that it maps at all
    } cases[] = {
        {"stretch far off the canvas, image at the source's end",
         {lo, 0, hi, 0},
         {lo, 0, 0, 0},
         [](int, int) { return Background; }},
        {"stretch from the whole range, image at its middle",
         {0, 0, 19, 19},
         {lo, lo, hi, hi},
         [](int, int) { return Background; }},
        // 2^32 pixels wide: no int width says that to the device context.
        {"one pixel stretched over the whole range", {lo, lo, hi, hi}, {0, 0, 0, 0}, nullptr},
        {"one pixel stretched to the far corner",
         {0, 0, hi - 1, hi - 1},
         {0, 0, 0, 0},
         [=](int, int) { return corner; }},
        {"first pixel stretched to the far corner",
         {0, 0, hi - 1, hi - 1},
         {0, 0, 7, 5},
         [=](int, int) { return corner; }},
        {"whole range 1:1",
         {lo, lo, hi, hi},
         {lo, lo, hi, hi},
         [&](int x, int y) { return x < 8 && y < 6 ? image.pixel(x, y) : Background; }},
        {"1:1 off the canvas",
         {hi - 7, hi - 5, hi, hi},
         {0, 0, 7, 5},
         [](int, int) { return Background; }},
        {"1:1 from the far end of the range",
         {0, 0, 7, 5},
         {hi - 7, hi - 5, hi, hi},
         [](int, int) { return Background; }},
    };
    // Every case must map; the sanitizer build aborts on overflow. The canvas is checked only
    // where the case gives an expectation.
    for (const Case& c : cases) {
        TestCanvas canvas(20, 20, Background);
        DibDraw(canvas.dc(), image.dib(), &c.dst, &c.src);
        if (c.expected) {
            EXPECT_EQ(canvas.mismatches(c.expected), "") << c.name;
        }
    }
}

TEST(DibPaintTest, MissingContextOrImageDrawsNothing) {
    TestImage image(8, 6);
    TestCanvas canvas(8, 6, Background);
    EXPECT_EQ(DibDraw(nullptr, image.dib(), nullptr, nullptr), 0);
    EXPECT_EQ(DibDraw(canvas.dc(), nullptr, nullptr, nullptr), 0);
    RECT r = {0, 0, 7, 5};
    // DibPaint with null third and fifth arguments also returns 0, and the canvas keeps its
    // background.
    EXPECT_EQ(DibPaint(canvas.dc(), &r, nullptr, &r, nullptr), 0);
    EXPECT_EQ(canvas.mismatches([](int, int) { return Background; }), "");
}

TEST(DibPaintTest, EightBitImageIsPaintedThroughItsGreyRamp) {
    TestImage image(9, 5, 0);
    TestCanvas canvas(9, 5, Background);
    EXPECT_EQ(DibDraw(canvas.dc(), image.dib(), nullptr, nullptr), 5);
    // Grey level v appears on the framebuffer as 0x00vvvvvv.
    EXPECT_EQ(canvas.mismatches([&](int x, int y) { return image.pixel(x, y) * 0x010101u; }), "");
}

}  // namespace
