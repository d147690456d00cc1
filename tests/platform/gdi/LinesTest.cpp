// Lines: the end point left out, raster operations, styles and wide pens.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

// Pen colour that the tests count with pixelsOf; EqualEndsDrawNothing expects a fresh canvas to
// contain none of it.
constexpr COLORREF Red = RGB(255, 0, 0);

// Selects a pen for the life of the object.
class PenScope {
public:
    // Members initialise in declaration order, so the pen exists before SelectObject swaps it in,
    // and m_old captures whatever the context held before.
    PenScope(HDC dc, int style, int width, COLORREF color)
        : m_dc(dc), m_pen(CreatePen(style, width, color)), m_old(SelectObject(dc, m_pen)) {}
    // Puts the previous pen back before deleting this one, so the pen is never deleted while it is
    // still selected.
    ~PenScope() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_pen);
    }

private:
    HDC m_dc;
    HPEN m_pen;
    HGDIOBJ m_old;
};

// Draws from (x0, y0) to (x1, y1) and leaves the current position at (x1, y1), which the first
// test reads back.
void line(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

struct Direction {
    int dx, dy;
};

// Each direction draws 10 steps from (20, 20). For {1, 1} the line ends at (30, 30) and only (20,
// 20) through (29, 29) may be red. The 41-pixel canvas keeps every end point, 10 or 30, inside.
TEST(LineTo, LeavesOutTheEndPointInAllEightDirections) {
    const Direction directions[] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                    {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    for (const Direction& d : directions) {
        Canvas c(41, 41);
        PenScope pen(c.dc(), PS_SOLID, 1, Red);
        line(c.dc(), 20, 20, 20 + 10 * d.dx, 20 + 10 * d.dy);
        std::vector<Pixel> expected;
        for (int i = 0; i < 10; ++i)
            expected.push_back(Pixel{20 + i * d.dx, 20 + i * d.dy});
        // Sorted with Pixel's own ordering, so the text comparison with pixelsOf's result does not
        // depend on the order the loop produced them in.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(toString(pixelsOf(c, Red)), toString(expected))
            << "direction " << d.dx << "," << d.dy;
        POINT pos;
        // The current position still moves onto the end point, even though that pixel was not
        // painted.
        GetCurrentPositionEx(c.dc(), &pos);
        EXPECT_EQ(pos.x, 20 + 10 * d.dx);
        EXPECT_EQ(pos.y, 20 + 10 * d.dy);
    }
}

TEST(LineTo, ObliqueLineTakesOnePixelPerStepAndStaysConnected) {
    Canvas c(40, 40);
    PenScope pen(c.dc(), PS_SOLID, 1, Red);
    line(c.dc(), 3, 30, 30, 21);  // 27 across, 9 up
    std::vector<Pixel> drawn = pixelsOf(c, Red);
    // An x-major line gets one pixel per column. That is 27 columns, x = 3 to 29, with the end
    // point at x = 30 left out.
    ASSERT_EQ(drawn.size(), 27u);
    // Sorting by x alone lets the loop compare each column with the one before it.
    std::sort(drawn.begin(), drawn.end(), [](Pixel a, Pixel b) { return a.x < b.x; });
    EXPECT_EQ(drawn.front().x, 3);
    EXPECT_EQ(drawn.front().y, 30);
    EXPECT_EQ(drawn.back().x, 29);
    for (size_t i = 1; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].x, drawn[i - 1].x + 1);
        EXPECT_LE(std::abs(drawn[i].y - drawn[i - 1].y), 1);
        // Within half a pixel of the true line.
        double ideal = 30 - (drawn[i].x - 3) * 9.0 / 27.0;
        // The 1e-9 only absorbs floating-point error in ideal. The ideal's fraction is always 0,
        // 1/3 or 2/3, so no exact half-pixel tie arises.
        EXPECT_LE(std::abs(drawn[i].y - ideal), 0.5 + 1e-9);
    }
}

TEST(LineTo, EqualEndsDrawNothing) {
    Canvas c(10, 10);
    PenScope pen(c.dc(), PS_SOLID, 1, Red);
    // A zero-length line's only pixel is its end point, which is left out, so nothing is drawn.
    line(c.dc(), 5, 5, 5, 5);
    EXPECT_TRUE(pixelsOf(c, Red).empty());
}

TEST(SetROP2, EachBinaryOperationCombinesPenAndDestination) {
    const COLORREF dst = RGB(0xC3, 0x5A, 0x0F);
    const COLORREF pen = RGB(0x99, 0xF0, 0x33);
    // The ~ operator also sets bits 24 to 31. Masking to 24 bits keeps the expected values
    // comparable with the COLORREFs that c.at returns.
    auto rgb = [](uint32_t v) { return COLORREF(v & 0xFFFFFF); };
    const std::pair<int, COLORREF> cases[] = {
        {R2_BLACK, 0},
        {R2_NOTMERGEPEN, rgb(~(dst | pen))},
        {R2_MASKNOTPEN, rgb(dst & ~pen)},
        {R2_NOTCOPYPEN, rgb(~pen)},
        {R2_MASKPENNOT, rgb(pen & ~dst)},
        {R2_NOT, rgb(~dst)},
        {R2_XORPEN, rgb(dst ^ pen)},
        {R2_NOTMASKPEN, rgb(~(dst & pen))},
        {R2_MASKPEN, rgb(dst & pen)},
        {R2_NOTXORPEN, rgb(~(dst ^ pen))},
        {R2_NOP, dst},
        {R2_MERGENOTPEN, rgb(dst | ~pen)},
        {R2_COPYPEN, pen},
        {R2_MERGEPENNOT, rgb(pen | ~dst)},
        {R2_MERGEPEN, rgb(dst | pen)},
        {R2_WHITE, RGB(255, 255, 255)},
    };
    // Every iteration uses a fresh canvas filled with dst. The expected colour is computed by the
    // same bitwise operation on the two 24-bit values.
    for (const auto& [rop, expected] : cases) {
        Canvas c(4, 1, dst);
        PenScope p(c.dc(), PS_SOLID, 1, pen);
        // SetROP2 returns the previous mode. Each fresh context starts with R2_COPYPEN, so that is
        // what comes back every time.
        EXPECT_EQ(SetROP2(c.dc(), rop), R2_COPYPEN);
        // Covers x = 0 to 3 of the 4-pixel row. Reading x = 2 avoids both ends.
        line(c.dc(), 0, 0, 4, 0);
        EXPECT_EQ(c.at(2, 0), expected) << "rop " << rop;
        EXPECT_EQ(GetROP2(c.dc()), rop);
    }
}

// XOR cancels out when the second drawing hits exactly the same pixels as the first. Any pixel one
// drawing hits twice would already cancel within that drawing, so the first check demands a
// visible change.
TEST(SetROP2, XorDrawnTwiceRestoresThePicture) {
    const std::function<void(HDC)> shapes[] = {
        [](HDC dc) { line(dc, 1, 1, 38, 27); },
        [](HDC dc) {  // a closed outline path: every corner drawn once
            line(dc, 5, 5, 5, 20);
            line(dc, 5, 20, 30, 20);
            line(dc, 30, 20, 30, 5);
            line(dc, 30, 5, 5, 5);
        },
        [](HDC dc) { Rectangle(dc, 3, 4, 25, 19); },
        [](HDC dc) { Ellipse(dc, 2, 2, 33, 25); },
        [](HDC dc) { Arc(dc, 2, 2, 33, 25, 17, 0, 17, 0); },
    };
    // Width 4 is even, so wide pens are covered both with and without a centre row.
    for (int width : {1, 3, 4}) {
        for (size_t i = 0; i < std::size(shapes); ++i) {
            Canvas c(40, 30);
            c.pattern();
            // The snapshot is taken after pattern(), so changes are measured against that picture
            // rather than a blank canvas.
            const std::vector<COLORREF> before = c.snapshot();
            PenScope pen(c.dc(), PS_SOLID, width, RGB(0x5A, 0xA5, 0xFF));
            // A brush is selected so that Rectangle and Ellipse interiors are filled, and
            // therefore XORed, too.
            HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
            HGDIOBJ oldBrush = SelectObject(c.dc(), brush);
            SetROP2(c.dc(), R2_XORPEN);
            shapes[i](c.dc());
            EXPECT_FALSE(changedSince(c, before).empty()) << "shape " << i << " width " << width;
            shapes[i](c.dc());
            EXPECT_EQ(toString(changedSince(c, before)), "") << "shape " << i << " width " << width;
            // The old brush goes back in before DeleteObject, so the brush is not deleted while
            // still selected.
            SelectObject(c.dc(), oldBrush);
            DeleteObject(brush);
        }
    }
}

// A 1-pixel dotted line across all 60 columns must be partly on: more than 10 and fewer than 50
// red pixels.
TEST(CreatePen, DottedPenDrawsGapsOnlyWithAnOpaqueBackground) {
    const COLORREF bk = RGB(0, 0, 255);
    for (int mode : {OPAQUE, TRANSPARENT}) {
        Canvas c(60, 3);
        PenScope pen(c.dc(), PS_DOT, 1, Red);
        SetBkMode(c.dc(), mode);
        SetBkColor(c.dc(), bk);
        line(c.dc(), 0, 1, 60, 1);
        size_t on = pixelsOf(c, Red).size(), gaps = pixelsOf(c, bk).size();
        EXPECT_GT(on, 10u);
        EXPECT_LT(on, 50u);
        // In OPAQUE mode every off pixel is painted bk, so red plus blue is 60; for example, 30
        // red means 30 blue. TRANSPARENT leaves the gaps untouched, so there is no blue.
        EXPECT_EQ(gaps, mode == OPAQUE ? 60 - on : 0u);
    }
}

TEST(CreatePen, WidePenCoversItsWidthAcrossTheLine) {
    for (int width : {2, 3, 5}) {
        Canvas c(40, 40);
        PenScope pen(c.dc(), PS_SOLID, width, Red);
        line(c.dc(), 10, 20, 30, 20);
        int rows = 0;
        for (int y = 0; y < 40; ++y)
            rows += c.at(20, y) == Red;
        // A pen of width w must cover exactly w rows there.
        EXPECT_EQ(rows, width) << "width " << width;
        // The line's own row must be among them, however the extra rows are split above and below
        // it.
        EXPECT_EQ(c.at(20, 20), Red);
    }
}

// NULL_PEN draws no outlines and NULL_BRUSH no fill, so the line, rectangle and arc together must
// leave every pixel unchanged.
TEST(CreatePen, NullPenDrawsNothing) {
    Canvas c(20, 20, RGB(1, 2, 3));
    const std::vector<COLORREF> before = c.snapshot();
    HGDIOBJ old = SelectObject(c.dc(), GetStockObject(NULL_PEN));
    line(c.dc(), 0, 0, 19, 19);
    SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(c.dc(), 2, 2, 10, 10);
    Arc(c.dc(), 0, 0, 20, 20, 0, 0, 0, 0);
    EXPECT_TRUE(changedSince(c, before).empty());
    // Only the pen is restored. The brush left selected is a stock object.
    SelectObject(c.dc(), old);
}

}  // namespace
