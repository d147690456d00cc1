// Rectangles, fills and single pixels.
#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

constexpr COLORREF Green = RGB(0, 200, 0);
constexpr COLORREF Blue = RGB(0, 0, 220);

// Every pixel of the half-open rectangle, row by row, left to right.
std::vector<Pixel> block(int left, int top, int right, int bottom) {
    std::vector<Pixel> out;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            out.push_back(Pixel{x, y});
    return out;
}

// The pixels of block() that lie on its first or last row or column. If the box is one pixel wide
// or high, all of them qualify.
std::vector<Pixel> border(int left, int top, int right, int bottom) {
    std::vector<Pixel> out;
    for (const Pixel& p : block(left, top, right, bottom))
        if (p.x == left || p.x == right - 1 || p.y == top || p.y == bottom - 1)
            out.push_back(p);
    return out;
}

TEST(FillRect, FillsLeftAndTopButNotRightAndBottom) {
    Canvas c(20, 20);
    HBRUSH brush = CreateSolidBrush(Green);
    RECT r;
    SetRect(&r, 3, 4, 9, 12);
    SetROP2(c.dc(), R2_XORPEN);  // FillRect ignores the raster operation
    EXPECT_NE(FillRect(c.dc(), &r, brush), 0);
    // The fill covers columns 3..8 and rows 4..11.
    EXPECT_EQ(toString(pixelsOf(c, Green)), toString(block(3, 4, 9, 12)));
    DeleteObject(brush);
}

TEST(FillRect, EmptyOrInvertedRectanglesFillNothing) {
    Canvas c(10, 10);
    HBRUSH brush = CreateSolidBrush(Green);
    // Zero width, zero height, right before left, and bottom above top; none of them may paint.
    const RECT cases[] = {{5, 5, 5, 9}, {5, 5, 9, 5}, {8, 2, 3, 7}, {2, 8, 7, 3}};
    for (const RECT& r : cases)
        FillRect(c.dc(), &r, brush);
    EXPECT_TRUE(pixelsOf(c, Green).empty());
    // A null brush makes FillRect fail with 0.
    EXPECT_EQ(FillRect(c.dc(), &cases[0], nullptr), 0);
    DeleteObject(brush);
}

// The pen draws the border of columns 2..11 and rows 3..9. The brush fills only the inside,
// columns 3..10 and rows 4..8.
TEST(Rectangle, OutlinesWithThePenAndFillsWithTheBrushInsideRightAndBottomExclusive) {
    Canvas c(20, 20);
    HPEN pen = CreatePen(PS_SOLID, 1, Blue);
    HBRUSH brush = CreateSolidBrush(Green);
    HGDIOBJ oldPen = SelectObject(c.dc(), pen);
    HGDIOBJ oldBrush = SelectObject(c.dc(), brush);
    EXPECT_TRUE(Rectangle(c.dc(), 2, 3, 12, 10));
    EXPECT_EQ(toString(pixelsOf(c, Blue)), toString(border(2, 3, 12, 10)));
    EXPECT_EQ(toString(pixelsOf(c, Green)), toString(block(3, 4, 11, 9)));
    SelectObject(c.dc(), oldBrush);
    SelectObject(c.dc(), oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

// Swapped corners must give an identical snapshot.
TEST(Rectangle, CornersInAnyOrderDrawTheSameBox) {
    Canvas a(20, 20), b(20, 20);
    Rectangle(a.dc(), 2, 3, 12, 10);
    Rectangle(b.dc(), 12, 10, 2, 3);
    EXPECT_EQ(a.snapshot(), b.snapshot());
}

// With NULL_PEN, no outline is drawn and the fill covers columns 2..10 and rows 3..8, one column
// and one row short of the box.
TEST(Rectangle, WithoutPenFillsOnePixelLessToTheRightAndBottom) {
    Canvas c(20, 20);
    HBRUSH brush = CreateSolidBrush(Green);
    HGDIOBJ oldPen = SelectObject(c.dc(), GetStockObject(NULL_PEN));
    HGDIOBJ oldBrush = SelectObject(c.dc(), brush);
    Rectangle(c.dc(), 2, 3, 12, 10);
    EXPECT_EQ(toString(pixelsOf(c, Green)), toString(block(2, 3, 11, 9)));
    SelectObject(c.dc(), oldBrush);
    SelectObject(c.dc(), oldPen);
    DeleteObject(brush);
}

TEST(Rectangle, BlackBrushAndDefaultPenCoverTheWholeBitmap) {
    // The graph's background: a memory bitmap cleared with Rectangle(0, 0, w, h).
    Canvas c(30, 20, RGB(255, 255, 255));
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(c.dc(), black);
    Rectangle(c.dc(), 0, 0, 30, 20);
    // All 30 * 20 = 600 pixels must be black, outline included.
    EXPECT_EQ(pixelsOf(c, RGB(0, 0, 0)).size(), 600u);
    SelectObject(c.dc(), old);
    DeleteObject(black);
}

TEST(Rectangle, NullBrushKeepsTheInside) {
    Canvas c(20, 20);
    c.pattern();
    // Only the rectangle's border pixels may differ from this snapshot.
    const std::vector<COLORREF> before = c.snapshot();
    HGDIOBJ old = SelectObject(c.dc(), GetStockObject(NULL_BRUSH));
    Rectangle(c.dc(), 2, 2, 15, 15);
    EXPECT_EQ(toString(changedSince(c, before)), toString(border(2, 2, 15, 15)));
    SelectObject(c.dc(), old);
}

TEST(FrameRect, DrawsAOnePixelBorderInsideTheRectangle) {
    Canvas c(20, 20);
    HBRUSH brush = CreateSolidBrush(Green);
    RECT r{4, 5, 14, 11};
    // The border lies inside the rectangle, on columns 4 and 13 and rows 5 and 10.
    FrameRect(c.dc(), &r, brush);
    EXPECT_EQ(toString(pixelsOf(c, Green)), toString(border(4, 5, 14, 11)));
    DeleteObject(brush);
}

TEST(SetPixel, WritesAndReadsBackInsideTheSurfaceOnly) {
    Canvas c(8, 8);
    // SetPixel returns the colour it set.
    EXPECT_EQ(SetPixel(c.dc(), 3, 4, Green), Green);
    EXPECT_TRUE(SetPixelV(c.dc(), 7, 7, Blue));
    EXPECT_EQ(GetPixel(c.dc(), 3, 4), Green);
    EXPECT_EQ(c.at(7, 7), Blue);
    // One past each edge, plus the extreme coordinate values; every call must report failure.
    const POINT outside[] = {{-1, 0}, {0, -1}, {8, 0}, {0, 8}, {INT32_MIN, INT32_MAX}};
    for (const POINT& p : outside) {
        EXPECT_EQ(GetPixel(c.dc(), p.x, p.y), CLR_INVALID);
        EXPECT_EQ(SetPixel(c.dc(), p.x, p.y, Green), CLR_INVALID);
        EXPECT_FALSE(SetPixelV(c.dc(), p.x, p.y, Green));
    }
}

}  // namespace
