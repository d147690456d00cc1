// Ellipses and arcs.
#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

constexpr COLORREF White = RGB(255, 255, 255);

struct Box {
    int left, top, right, bottom;
};

class EllipseShapes : public ::testing::TestWithParam<Box> {};

// With start and end radials both at the top centre, Arc draws the whole ellipse. Since right and
// bottom are exclusive, pixel x mirrors to left + right - 1 - x; in Box{0, 0, 10, 10}, column 2
// mirrors to 7.
TEST_P(EllipseShapes, WholeArcIsSymmetricThinAndSpansTheBoxWithoutRightAndBottom) {
    const Box b = GetParam();
    Canvas c(40, 40);
    HGDIOBJ old = SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    const int xr = (b.left + b.right) / 2;
    EXPECT_TRUE(Arc(c.dc(), b.left, b.top, b.right, b.bottom, xr, b.top, xr, b.top));
    // The start values lie outside the 40x40 canvas, so any drawn pixel replaces them.
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (const Pixel& p : pixelsOf(c, White)) {
        // Mirrored about both axes of the box.
        EXPECT_EQ(c.at(b.left + b.right - 1 - p.x, p.y), White) << p.x << "," << p.y;
        EXPECT_EQ(c.at(p.x, b.top + b.bottom - 1 - p.y), White) << p.x << "," << p.y;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    EXPECT_EQ(minX, b.left);
    EXPECT_EQ(maxX, b.right - 1);
    EXPECT_EQ(minY, b.top);
    EXPECT_EQ(maxY, b.bottom - 1);
    // An outline, not a disc: the centre stays empty and each row has at most two runs.
    EXPECT_NE(c.at((b.left + b.right) / 2, (b.top + b.bottom) / 2), White);
    for (int y = b.top; y < b.bottom; ++y) {
        int runs = 0;
        for (int x = 0; x < 40; ++x)
            runs += c.at(x, y) == White && (x == 0 || c.at(x - 1, y) != White);
        EXPECT_LE(runs, 2) << "row " << y;
        EXPECT_GE(runs, 1) << "row " << y;
    }
    SelectObject(c.dc(), old);
}

// A square, a wide box, a tall box and a small box of odd width and height.
INSTANTIATE_TEST_SUITE_P(Boxes, EllipseShapes,
                         ::testing::Values(Box{0, 0, 10, 10}, Box{3, 5, 36, 22}, Box{10, 2, 17, 39},
                                           Box{4, 4, 11, 9}));

// Ellipse's outline must match Arc's full outline of the same box pixel for pixel, and everything
// inside it must be filled with the brush.
TEST(Ellipse, FillsTheInsideWithTheBrushAndOutlinesWithThePen) {
    Canvas c(40, 40);
    HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
    HGDIOBJ oldBrush = SelectObject(c.dc(), brush);
    HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    Ellipse(c.dc(), 5, 5, 35, 25);
    Canvas outline(40, 40);
    HGDIOBJ oldOutline = SelectObject(outline.dc(), GetStockObject(WHITE_PEN));
    // All four radial points are the same, so start equals end and the full outline is drawn.
    Arc(outline.dc(), 5, 5, 35, 25, 0, 0, 0, 0);
    EXPECT_EQ(toString(pixelsOf(c, White)), toString(pixelsOf(outline, White)));
    EXPECT_EQ(c.at(20, 15), RGB(0, 255, 0));
    EXPECT_EQ(c.at(5, 5), RGB(0, 0, 0));  // the box's corner lies outside
    SelectObject(outline.dc(), oldOutline);
    SelectObject(c.dc(), oldPen);
    SelectObject(c.dc(), oldBrush);
    DeleteObject(brush);
}

// Going counter-clockwise from (40, 20) to (20, 0), every pixel must lie in the upper right
// quarter. Column 19, just left of centre column 20, is also allowed.
TEST(Arc, RunsCounterClockwiseFromStartToEnd) {
    Canvas c(40, 40);
    HGDIOBJ old = SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    // From the right (3 o'clock) to the top (12 o'clock): the upper right quarter.
    Arc(c.dc(), 0, 0, 40, 40, 40, 20, 20, 0);
    std::vector<Pixel> drawn = pixelsOf(c, White);
    ASSERT_FALSE(drawn.empty());
    for (const Pixel& p : drawn) {
        EXPECT_GE(p.x, 19) << p.x << "," << p.y;
        EXPECT_LE(p.y, 20) << p.x << "," << p.y;
    }
    SelectObject(c.dc(), old);
}

}  // namespace
