// Clip regions: their edges, and every drawing call keeping inside them.
#include <algorithm>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

// Right and bottom edges are exclusive, matching the clip rectangles tested here.
bool inside(const Pixel& p, const RECT& r) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

struct DrawCase {
    const char* name;
    std::function<void(HDC)> draw;
};

// Each case draws over the whole 40 x 30 canvas.
std::vector<DrawCase> drawCases() {
    // Static, so the header and pixels outlive the returned lambdas that refer to them. The
    // positive height makes the 40 x 30 DIB bottom-up.
    static BITMAPINFO info = [] {
        BITMAPINFO i{};
        i.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        i.bmiHeader.biWidth = 40;
        i.bmiHeader.biHeight = 30;
        i.bmiHeader.biPlanes = 1;
        i.bmiHeader.biBitCount = 32;
        return i;
    }();
    // All-white pixels, so whatever part of them lands changes the grey canvas.
    static std::vector<uint32_t> white(40 * 30, 0xFFFFFF);
    return {
        {"FillRect",
         [](HDC dc) {
             // Reaches past every edge, so only the clip keeps it in.
             RECT r{-5, -5, 50, 50};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
         }},
        {"LineTo",
         [](HDC dc) {
             // Sloped lines that start left of the canvas and end beyond its right edge, covering
             // every row.
             for (int y = -2; y < 34; ++y) {
                 MoveToEx(dc, -3, y, nullptr);
                 LineTo(dc, 45, y + 7);
             }
         }},
        {"Rectangle", [](HDC dc) { Rectangle(dc, -1, -1, 41, 31); }},
        {"Ellipse", [](HDC dc) { Ellipse(dc, -10, -10, 50, 40); }},
        {"Arc",
         [](HDC dc) {
             // Twenty nested arcs, each with the same point as both start and end radial.
             for (int i = 0; i < 20; ++i)
                 Arc(dc, i, i, 40 - i, 30 - i, 0, 0, 0, 0);
         }},
        {"SetPixel",
         [](HDC dc) {
             for (int y = 0; y < 30; ++y)
                 for (int x = 0; x < 40; ++x)
                     SetPixelV(dc, x, y, RGB(1, 2, 3));
         }},
        {"TextOutA",
         [](HDC dc) {
             for (int y = -8; y < 30; y += 8)
                 TextOutA(dc, -4, y, "WWWWWWWW", 8);
         }},
        {"PatBlt", [](HDC dc) { PatBlt(dc, -3, -3, 50, 40, WHITENESS); }},
        {"SetDIBitsToDevice",
         [](HDC dc) {
             SetDIBitsToDevice(dc, 0, 0, 40, 30, 0, 0, 0, 30, white.data(), &info, DIB_RGB_COLORS);
         }},
        {"StretchDIBits",
         [](HDC dc) {
             // Stretched to 60 x 45 from (-5, -5), past every edge.
             StretchDIBits(dc, -5, -5, 60, 45, 0, 0, 40, 30, white.data(), &info, DIB_RGB_COLORS,
                           SRCCOPY);
         }},
    };
}

TEST(ClipRegion, EveryDrawingCallStaysInsideTheClip) {
    const RECT clip{7, 5, 23, 17};
    for (const DrawCase& c : drawCases()) {
        Canvas canvas(40, 30, RGB(90, 90, 90));
        const std::vector<COLORREF> before = canvas.snapshot();
        HRGN rgn = CreateRectRgn(clip.left, clip.top, clip.right, clip.bottom);
        // With no clip set yet, AND with the rectangle leaves just the rectangle: one simple
        // region.
        EXPECT_EQ(ExtSelectClipRgn(canvas.dc(), rgn, RGN_AND), SIMPLEREGION);
        DeleteObject(rgn);  // the context keeps its own copy
        c.draw(canvas.dc());
        std::vector<Pixel> changed = changedSince(canvas, before);
        // A call that drew nothing would pass the inside check trivially, so something must have
        // changed.
        EXPECT_FALSE(changed.empty()) << c.name;
        for (const Pixel& p : changed)
            EXPECT_TRUE(inside(p, clip)) << c.name << " drew at " << p.x << "," << p.y;
    }
}

TEST(ClipRegion, RightAndBottomEdgesAreExclusive) {
    Canvas c(20, 20);
    HRGN rgn = CreateRectRgn(4, 6, 10, 12);
    SelectClipRgn(c.dc(), rgn);
    DeleteObject(rgn);
    RECT all{0, 0, 20, 20};
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    std::vector<Pixel> expected;
    for (int y = 6; y < 12; ++y)
        for (int x = 4; x < 10; ++x)
            expected.push_back(Pixel{x, y});
    EXPECT_EQ(toString(pixelsOf(c, RGB(255, 255, 255))), toString(expected));
    RECT box;
    // GetClipBox gives the clip's bounds. (10, 6) is just past the right edge, so GetPixel there
    // returns CLR_INVALID.
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 4);
    EXPECT_EQ(box.bottom, 12);
    EXPECT_EQ(GetPixel(c.dc(), 10, 6), CLR_INVALID);
}

TEST(ClipRegion, AndIntersectsAndCopyWithNullRemovesTheClip) {
    Canvas c(30, 30);
    HRGN a = CreateRectRgn(0, 0, 20, 20);
    HRGN b = CreateRectRgn(10, 5, 30, 30);
    SelectClipRgn(c.dc(), a);
    ExtSelectClipRgn(c.dc(), b, RGN_AND);
    RECT box;
    GetClipBox(c.dc(), &box);
    // The intersection of {0, 0, 20, 20} and {10, 5, 30, 30} is {10, 5, 20, 20}.
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 20);
    EXPECT_EQ(box.bottom, 20);
    // AND with a null region fails with ERROR. COPY with null removes the clip, leaving the whole
    // 30 x 30 surface.
    EXPECT_EQ(ExtSelectClipRgn(c.dc(), nullptr, RGN_AND), ERROR);
    EXPECT_EQ(ExtSelectClipRgn(c.dc(), nullptr, RGN_COPY), SIMPLEREGION);
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 30);
    DeleteObject(a);
    DeleteObject(b);
}

TEST(ClipRegion, ComplexClipDrawsOnlyInItsParts) {
    Canvas c(30, 10);
    HRGN left = CreateRectRgn(0, 0, 5, 10);
    HRGN right = CreateRectRgn(20, 0, 25, 10);
    HRGN both = CreateRectRgn(0, 0, 0, 0);
    // Two disjoint strips make a region of more than one rectangle.
    EXPECT_EQ(CombineRgn(both, left, right, RGN_OR), COMPLEXREGION);
    SelectClipRgn(c.dc(), both);
    MoveToEx(c.dc(), 0, 5, nullptr);
    HGDIOBJ old = SelectObject(c.dc(), GetStockObject(WHITE_PEN));
    // The line along y 5 across the canvas keeps only x 0..4 and x 20..24.
    LineTo(c.dc(), 30, 5);
    std::vector<Pixel> expected;
    for (int x : {0, 1, 2, 3, 4, 20, 21, 22, 23, 24})
        expected.push_back(Pixel{x, 5});
    EXPECT_EQ(toString(pixelsOf(c, RGB(255, 255, 255))), toString(expected));
    SelectObject(c.dc(), old);
    for (HRGN r : {left, right, both})
        DeleteObject(r);
}

// Horizontal and vertical lines under a clip of several rectangles, with an XOR pen: every
// pixel of the line inside the clip is flipped exactly once, and nothing else changes.
TEST(ClipRegion, AxisParallelLinesUnderAComplexClipFlipEachPixelOnce) {
    // Two parts side by side at the top, one below them touching both along y 6, and a wide strip
    // lower down. No two parts overlap.
    const RECT parts[] = {{2, 2, 9, 6}, {12, 2, 18, 6}, {4, 6, 15, 11}, {0, 14, 20, 16}};
    struct Line {
        POINT from, to;
    };
    const Line lines[] = {
        {{-5, 3}, {30, 3}},  {{30, 4}, {-5, 4}},    // right and left across two parts
        {{5, -3}, {5, 30}},  {{13, 30}, {13, -3}},  // down and up through stacked parts
        {{3, 15}, {17, 15}}, {{16, 8}, {16, 0}},    // inside one part; beside every part
        {{6, 20}, {6, 1}},   {{-2, 10}, {19, 10}},
    };
    for (const Line& l : lines) {
        Canvas c(20, 20, RGB(0, 0, 0));
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : parts) {
            HRGN part = CreateRectRgnIndirect(&r);
            CombineRgn(clip, clip, part, RGN_OR);
            DeleteObject(part);
        }
        SelectClipRgn(c.dc(), clip);
        DeleteObject(clip);
        HGDIOBJ old = SelectObject(c.dc(), GetStockObject(WHITE_PEN));
        // XOR with white flips pixels. A pixel drawn twice would return to black and drop out of
        // the white list.
        SetROP2(c.dc(), R2_XORPEN);
        MoveToEx(c.dc(), l.from.x, l.from.y, nullptr);
        LineTo(c.dc(), l.to.x, l.to.y);
        SelectObject(c.dc(), old);

        std::vector<Pixel> expected;
        const int dx = l.to.x > l.from.x ? 1 : l.to.x < l.from.x ? -1 : 0;
        const int dy = l.to.y > l.from.y ? 1 : l.to.y < l.from.y ? -1 : 0;
        // Walks the line one pixel at a time and stops before its end point, which LineTo leaves
        // out. Only pixels inside a part are expected, and since the parts do not overlap, each is
        // listed at most once.
        for (POINT p = l.from; p.x != l.to.x || p.y != l.to.y; p.x += dx, p.y += dy)
            for (const RECT& r : parts)
                if (inside(Pixel{p.x, p.y}, r))
                    expected.push_back(Pixel{p.x, p.y});
        // pixelsOf lists pixels row by row, left to right, which is the order Pixel's operator<
        // gives.
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(toString(pixelsOf(c, RGB(255, 255, 255))), toString(expected))
            << "from " << l.from.x << "," << l.from.y << " to " << l.to.x << "," << l.to.y;
        // Compared with an all-black picture, the number of changed pixels must equal the number
        // of white ones, so nothing else was touched.
        EXPECT_EQ(changedSince(c, std::vector<COLORREF>(400, RGB(0, 0, 0))).size(),
                  expected.size());
    }
}

TEST(Regions, CombineGivesTheSetOperations) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        int complexity;
        POINT in[2];
        POINT out[2];
    };
    // a is {0, 0, 10, 10} and b is {5, 5, 15, 15}. AND gives {5, 5, 10, 10}, a single rectangle,
    // so (4, 5) and (10, 10) fall outside. DIFF removes the corner square from a: (9, 4) stays in
    // and (5, 5) goes. COPY takes a alone.
    const Case cases[] = {
        {RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{4, 5}, {10, 10}}},
        {RGN_OR, COMPLEXREGION, {{0, 0}, {14, 14}}, {{14, 0}, {0, 14}}},
        {RGN_XOR, COMPLEXREGION, {{0, 0}, {14, 14}}, {{5, 5}, {9, 9}}},
        {RGN_DIFF, COMPLEXREGION, {{0, 0}, {9, 4}}, {{5, 5}, {12, 12}}},
        {RGN_COPY, SIMPLEREGION, {{0, 0}, {9, 9}}, {{10, 10}, {12, 12}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CombineRgn(r, a, b, c.mode), c.complexity) << "mode " << c.mode;
        for (const POINT& p : c.in)
            EXPECT_TRUE(PtInRegion(r, p.x, p.y)) << "mode " << c.mode << " " << p.x << "," << p.y;
        for (const POINT& p : c.out)
            EXPECT_FALSE(PtInRegion(r, p.x, p.y)) << "mode " << c.mode << " " << p.x << "," << p.y;
    }
    HRGN far = CreateRectRgn(100, 100, 110, 110);
    // Disjoint rectangles intersect to nothing, so the result is NULLREGION.
    EXPECT_EQ(CombineRgn(r, a, far, RGN_AND), NULLREGION);
    for (HRGN h : {a, b, r, far})
        DeleteObject(h);
}

// The pixels of a region over a 20 x 20 grid, one character each.
std::string regionPicture(HRGN rgn) {
    // 400 characters row by row, '#' for a pixel inside the region, so two regions can be compared
    // as strings.
    std::string picture;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            picture += PtInRegion(rgn, x, y) ? '#' : '.';
    return picture;
}

// An L shape of two rectangles and a square: a region that is complex before combining.
HRGN lShape() {
    // A column at x 2..5, y 2..15, joined with a foot at x 2..13, y 12..15.
    HRGN l = CreateRectRgn(2, 2, 6, 16);
    HRGN foot = CreateRectRgn(2, 12, 14, 16);
    CombineRgn(l, l, foot, RGN_OR);
    DeleteObject(foot);
    return l;
}

TEST(Regions, CombiningIntoOneOfTheSourcesGivesTheSameSet) {
    const RECT squares[] = {{4, 4, 12, 14}, {3, 3, 5, 5}, {15, 15, 18, 18}};
    // Each mode is tried with the destination equal to either source, for a simple or complex
    // first region. The result must match a combine into a fresh region.
    for (int mode : {RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF}) {
        for (const RECT& sq : squares) {
            for (bool complexFirst : {true, false}) {
                auto first = [&] { return complexFirst ? lShape() : CreateRectRgn(2, 2, 10, 10); };
                HRGN a = first();
                HRGN b = CreateRectRgnIndirect(&sq);
                HRGN fresh = CreateRectRgn(0, 0, 0, 0);
                CombineRgn(fresh, a, b, mode);
                const std::string expected = regionPicture(fresh);

                const int intoFirst = CombineRgn(a, a, b, mode);
                EXPECT_EQ(regionPicture(a), expected) << "into the first, mode " << mode;
                // The first aliased combine overwrote a, so the first region is built again for
                // the second.
                HRGN a2 = first();
                const int intoSecond = CombineRgn(b, a2, b, mode);
                EXPECT_EQ(regionPicture(b), expected) << "into the second, mode " << mode;
                // Both aliased combines must report the same complexity.
                EXPECT_EQ(intoFirst, intoSecond);
                for (HRGN h : {a, a2, b, fresh})
                    DeleteObject(h);
            }
        }
    }
}

// A context's clip narrowed step by step: each step combines with the clip as it stands.
TEST(ClipRegion, SuccessiveSelectionsCombineWithTheCurrentClip) {
    Canvas c(20, 20);
    HRGN l = lShape();
    SelectClipRgn(c.dc(), l);
    HRGN cut = CreateRectRgn(0, 13, 20, 14);
    // Cutting row 13 out of the L splits its column, which leaves a complex region.
    EXPECT_EQ(ExtSelectClipRgn(c.dc(), cut, RGN_DIFF), COMPLEXREGION);
    HRGN keep = CreateRectRgn(3, 0, 20, 20);
    ExtSelectClipRgn(c.dc(), keep, RGN_AND);
    RECT all{0, 0, 20, 20};
    FillRect(c.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    std::vector<Pixel> expected;
    // The expected set is the L without row 13 and without any x below 3.
    for (int y = 0; y < 20; ++y)
        for (int x = 3; x < 20; ++x)
            if (y != 13 && ((x < 6 && y >= 2 && y < 16) || (x < 14 && y >= 12 && y < 16)))
                expected.push_back(Pixel{x, y});
    EXPECT_EQ(toString(pixelsOf(c, RGB(255, 255, 255))), toString(expected));
    for (HRGN h : {l, cut, keep})
        DeleteObject(h);
}

}  // namespace
