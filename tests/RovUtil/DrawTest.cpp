/*
 * Draws onto a TestCanvas of known background and compares every pixel with an expected function,
 * pinning the pixel rules of the rectangle, cross and line primitives. Frames include both
 * corners, fills leave out the right column and bottom row, and XOR strokes combine with what is
 * already there. Lines and cross strokes leave out their last pixel. Coordinates pass through the
 * shared draw scale, which the fixture resets around each test. Every primitive must leave the
 * context's pen, background mode and raster operation as it found them, and must accept a null
 * context.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CanvasSupport.h"
#include "DrawScale.h"
#include "RovUtil/RovUtil.h"

namespace {

// Canvas pixels read as 0x00RRGGBB, while RGB builds a COLORREF as 0x00BBGGRR, so Red and RedPixel
// are the same colour.
const uint32_t Background = 0x00405060;
const COLORREF Red = RGB(255, 0, 0);
const uint32_t RedPixel = 0x00FF0000;
// This is what an XOR stroke leaves on the background.
const uint32_t RedXor = Background ^ RedPixel;

// Returns true only on the outline of the rectangle, with both corners included.
bool onBorder(int x, int y, int left, int top, int right, int bottom) {
    bool inside = x >= left && x <= right && y >= top && y <= bottom;
    return inside && (x == left || x == right || y == top || y == bottom);
}

// Returns true for any pixel of the rectangle, with both corners included.
bool inBlock(int x, int y, int left, int top, int right, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// The draw scale is global, so it is reset on both sides and no test inherits another's factors.
class DrawTest : public ::testing::Test {
protected:
    void SetUp() override { DrawScaleReset(); }
    void TearDown() override { DrawScaleReset(); }
};

struct RectCase {
    const char* name;
    int kind;
    int x1, y1, x2, y2;
    std::function<uint32_t(int, int)> expected;
};

// A 10 x 10 outline is 4 x 10 - 4 = 36 pixels, and the fill is 9 x 9 = 81. A one-pixel-wide XOR
// frame changes only its two end pixels. Kinds other than frame, XOR and fill draw nothing, as do
// equal corners.
TEST_F(DrawTest, RectKindsColourExactlyTheirPixels) {
    const RectCase cases[] = {
        {"frame: the 36 border pixels", ROV_DRAW_FRAME, 10, 20, 19, 29,
         [](int x, int y) { return onBorder(x, y, 10, 20, 19, 29) ? RedPixel : Background; }},
        {"frame with corners swapped", ROV_DRAW_FRAME, 19, 29, 10, 20,
         [](int x, int y) { return onBorder(x, y, 10, 20, 19, 29) ? RedPixel : Background; }},
        {"xor: the same 36 pixels combined", ROV_DRAW_XOR, 10, 20, 19, 29,
         [](int x, int y) { return onBorder(x, y, 10, 20, 19, 29) ? RedXor : Background; }},
        {"fill: 81 pixels, right and bottom left out", ROV_DRAW_FILL, 10, 20, 19, 29,
         [](int x, int y) { return inBlock(x, y, 10, 20, 18, 28) ? RedPixel : Background; }},
        {"frame one pixel wide colours its ten pixels", ROV_DRAW_FRAME, 5, 5, 5, 14,
         [](int x, int y) { return inBlock(x, y, 5, 5, 5, 14) ? RedPixel : Background; }},
        {"xor one pixel wide changes only its ends", ROV_DRAW_XOR, 5, 5, 5, 14,
         [](int x, int y) { return x == 5 && (y == 5 || y == 14) ? RedXor : Background; }},
        {"xor one pixel high changes only its ends", ROV_DRAW_XOR, 3, 7, 12, 7,
         [](int x, int y) { return y == 7 && (x == 3 || x == 12) ? RedXor : Background; }},
        {"frame of equal corners draws nothing", ROV_DRAW_FRAME, 8, 8, 8, 8,
         [](int, int) { return Background; }},
        {"xor of equal corners draws nothing", ROV_DRAW_XOR, 8, 8, 8, 8,
         [](int, int) { return Background; }},
        {"kind 3 draws nothing", 3, 10, 20, 19, 29, [](int, int) { return Background; }},
        {"kind -1 draws nothing", -1, 10, 20, 19, 29, [](int, int) { return Background; }},
    };
    for (const RectCase& c : cases) {
        // Each case gets a fresh canvas, so one case's pixels cannot hide another's mismatch.
        TestCanvas canvas(40, 40, Background);
        RovUtilDrawRect(canvas.dc(), c.kind, c.x1, c.y1, c.x2, c.y2, Red);
        // mismatches returns an empty string when every pixel matches.
        EXPECT_EQ(canvas.mismatches(c.expected), "") << c.name;
    }
}

// After two passes of the same XOR rectangle and cross, every pixel must be restored, including
// any that both strokes of the cross cover.
TEST_F(DrawTest, XorFrameDrawnTwiceRestoresThePicture) {
    TestCanvas canvas(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            canvas.set(x, y, (uint32_t)(x * 6151 + y * 97) & 0xFFFFFF);
    const std::vector<uint32_t> before = canvas.pixels();
    for (int pass = 0; pass < 2; ++pass) {
        RovUtilDrawRect(canvas.dc(), ROV_DRAW_XOR, 10, 20, 19, 29, RGB(0x12, 0x34, 0x56));
        RovUtilDrawCross(canvas.dc(), ROV_DRAW_XOR, 25, 12, 6, RGB(0x9A, 0xBC, 0xDE));
    }
    EXPECT_EQ(canvas.pixels(), before);
}

TEST_F(DrawTest, ScaledCornersAreRoundedHalfUp) {
    RovUtilSetDrawScale(0.5, 0.5, nullptr, nullptr);
    TestCanvas frame(30, 30, Background);
    // (10, 20) and (19, 29) become (5, 10) and (10, 15): 9.5 and 14.5 round up.
    RovUtilDrawRect(frame.dc(), ROV_DRAW_FRAME, 10, 20, 19, 29, Red);
    EXPECT_EQ(frame.mismatches([](int x, int y) {
        return onBorder(x, y, 5, 10, 10, 15) ? RedPixel : Background;
    }),
              "");
    // The fill uses the same scaled corners, (5, 10) and (10, 15), and still leaves out column 10
    // and row 15.
    TestCanvas fill(30, 30, Background);
    RovUtilDrawRect(fill.dc(), ROV_DRAW_FILL, 10, 20, 19, 29, Red);
    EXPECT_EQ(fill.mismatches(
                  [](int x, int y) { return inBlock(x, y, 5, 10, 9, 14) ? RedPixel : Background; }),
              "");
}

// Length 11 around (100, 50) runs x 89..111 and y 39..61, with the last pixel of each stroke left
// out, so x stops at 110 and y at 60.
TEST_F(DrawTest, CrossStrokesLeaveOutTheirEnds) {
    TestCanvas copy(200, 100, Background);
    RovUtilDrawCross(copy.dc(), ROV_DRAW_FRAME, 100, 50, 11, Red);
    auto onCross = [](int x, int y) {
        return (y == 50 && x >= 89 && x <= 110) || (x == 100 && y >= 39 && y <= 60);
    };
    EXPECT_EQ(copy.mismatches([&](int x, int y) { return onCross(x, y) ? RedPixel : Background; }),
              "");

    // In XOR the centre is drawn by both strokes and keeps its colour.
    TestCanvas xored(200, 100, Background);
    RovUtilDrawCross(xored.dc(), ROV_DRAW_XOR, 100, 50, 11, Red);
    EXPECT_EQ(xored.mismatches([&](int x, int y) {
        return onCross(x, y) && !(x == 100 && y == 50) ? RedXor : Background;
    }),
              "");
    // The raster operation is back to R2_COPYPEN after the XOR draw.
    EXPECT_EQ(GetROP2(xored.dc()), R2_COPYPEN);
}

TEST_F(DrawTest, CrossEndPointsAreScaledNotItsLength) {
    RovUtilSetDrawScale(0.5, 0.5, nullptr, nullptr);
    TestCanvas canvas(60, 60, Background);
    // x 15..25 at 0.5: 7.5 -> 8 and 12.5 -> 13; y 30 -> 15; y 25..35 -> 13..18.
    RovUtilDrawCross(canvas.dc(), ROV_DRAW_FRAME, 20, 30, 5, Red);
    // With the ends left out, x stops at 12 and y at 17. The length of 5 is applied after scaling,
    // not scaled itself.
    EXPECT_EQ(canvas.mismatches([](int x, int y) {
        bool h = y == 15 && x >= 8 && x <= 12;
        bool v = x == 10 && y >= 13 && y <= 17;
        return h || v ? RedPixel : Background;
    }),
              "");
}

// A line covers from its start up to, but not including, its end, whichever way it runs. Equal
// ends draw nothing.
TEST_F(DrawTest, LinesRunFromStartTowardsEnd) {
    struct LineCase {
        const char* name;
        std::function<void(HDC)> draw;
        std::function<bool(int, int)> coloured;
    };
    const LineCase cases[] = {
        {"horizontal 5 to 8", [](HDC dc) { RovUtilDrawHLine(dc, 0, 5, 8, 3, Red); },
         [](int x, int y) { return y == 3 && x >= 5 && x <= 7; }},
        {"horizontal 8 to 5", [](HDC dc) { RovUtilDrawHLine(dc, 0, 8, 5, 3, Red); },
         [](int x, int y) { return y == 3 && x >= 6 && x <= 8; }},
        {"horizontal equal ends", [](HDC dc) { RovUtilDrawHLine(dc, 0, 5, 5, 3, Red); },
         [](int, int) { return false; }},
        {"vertical 5 to 8", [](HDC dc) { RovUtilDrawVLine(dc, 0, 4, 5, 8, Red); },
         [](int x, int y) { return x == 4 && y >= 5 && y <= 7; }},
        {"vertical 8 to 5", [](HDC dc) { RovUtilDrawVLine(dc, 0, 4, 8, 5, Red); },
         [](int x, int y) { return x == 4 && y >= 6 && y <= 8; }},
    };
    for (const LineCase& c : cases) {
        TestCanvas canvas(12, 12, Background);
        c.draw(canvas.dc());
        EXPECT_EQ(canvas.mismatches(
                      [&](int x, int y) { return c.coloured(x, y) ? RedPixel : Background; }),
                  "")
            << c.name;
    }
}

TEST_F(DrawTest, LoneLineEndIsScaledOnItsOwnAxis) {
    RovUtilSetDrawScale(0.5, 0.25, nullptr, nullptr);
    TestCanvas canvas(20, 20, Background);
    // x 10..21 -> 5..11 (10.5 rounds up) in row 8 * 0.25 = 2.
    RovUtilDrawHLine(canvas.dc(), 0, 10, 21, 8, Red);
    // Column 30 * 0.5 = 15 from 40 * 0.25 = 10 to 18 * 0.25 = 4.5 -> 5, end left out.
    RovUtilDrawVLine(canvas.dc(), 0, 30, 40, 18, Red);
    EXPECT_EQ(canvas.mismatches([](int x, int y) {
        bool h = y == 2 && x >= 5 && x <= 10;
        bool v = x == 15 && y >= 6 && y <= 10;
        return h || v ? RedPixel : Background;
    }),
              "");
}

// Each primitive runs on a context with its own pen, OPAQUE mode and R2_NOTXORPEN selected. All
// three must be unchanged afterwards, even for the unknown kind 7.
TEST_F(DrawTest, EveryPrimitiveLeavesTheContextAsItFoundIt) {
    const std::function<void(HDC)> calls[] = {
        [](HDC dc) { RovUtilDrawRect(dc, ROV_DRAW_FRAME, 1, 1, 8, 8, Red); },
        [](HDC dc) { RovUtilDrawRect(dc, ROV_DRAW_XOR, 1, 1, 8, 8, Red); },
        [](HDC dc) { RovUtilDrawRect(dc, ROV_DRAW_FILL, 1, 1, 8, 8, Red); },
        [](HDC dc) { RovUtilDrawRect(dc, 7, 1, 1, 8, 8, Red); },
        [](HDC dc) { RovUtilDrawCross(dc, ROV_DRAW_FRAME, 5, 5, 3, Red); },
        [](HDC dc) { RovUtilDrawCross(dc, ROV_DRAW_XOR, 5, 5, 3, Red); },
        [](HDC dc) { RovUtilDrawHLine(dc, 0, 1, 8, 2, Red); },
        [](HDC dc) { RovUtilDrawVLine(dc, 0, 2, 1, 8, Red); },
    };
    int index = 0;
    for (const auto& call : calls) {
        TestCanvas canvas(10, 10);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
        HGDIOBJ original = SelectObject(canvas.dc(), pen);
        SetBkMode(canvas.dc(), OPAQUE);
        SetROP2(canvas.dc(), R2_NOTXORPEN);
        call(canvas.dc());
        EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE) << "call " << index;
        EXPECT_EQ(GetROP2(canvas.dc()), R2_NOTXORPEN) << "call " << index;
        EXPECT_EQ(GetCurrentObject(canvas.dc(), OBJ_PEN), (HGDIOBJ)pen) << "call " << index;
        // The pen is deselected before DeleteObject because a GDI object still selected into a
        // context must not be deleted.
        SelectObject(canvas.dc(), original);
        DeleteObject(pen);
        call(nullptr);  // a missing context draws nothing and does not fail
        ++index;
    }
}

}  // namespace
