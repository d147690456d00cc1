// Blits between contexts.
#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

TEST(BitBlt, CopiesARectangleBetweenContexts) {
    Canvas src(30, 20), dst(30, 20, RGB(7, 7, 7));
    src.pattern();
    // Source (12, 3) lands on destination (4, 5), so each copied pixel comes from 8 columns right
    // and 2 rows up. The 10 x 8 block covers x 4..13 and y 5..12; everything else keeps its grey.
    EXPECT_TRUE(BitBlt(dst.dc(), 4, 5, 10, 8, src.dc(), 12, 3, SRCCOPY));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            bool in = x >= 4 && x < 14 && y >= 5 && y < 13;
            ASSERT_EQ(dst.at(x, y), in ? src.at(x + 8, y - 2) : RGB(7, 7, 7)) << x << "," << y;
        }
}

TEST(BitBlt, LeavesAloneWhatLiesBeyondTheSource) {
    Canvas src(10, 10), dst(20, 20, RGB(7, 7, 7));
    src.pattern();
    // With the source origin at (-5, -3), only the 10 x 10 source reaches the destination, at x
    // 5..14 and y 3..12. The rest of the 20 x 20 rectangle must stay untouched.
    BitBlt(dst.dc(), 0, 0, 20, 20, src.dc(), -5, -3, SRCCOPY);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool fromSource = x >= 5 && x < 15 && y >= 3 && y < 13;
            ASSERT_EQ(dst.at(x, y), fromSource ? src.at(x - 5, y - 3) : RGB(7, 7, 7))
                << x << "," << y;
        }
}

TEST(BitBlt, OverlappingCopyWithinOneContextReadsThePictureAsItWas) {
    // One shift down and one up. A copy done in a single row order would overwrite rows before
    // reading them in one of the two directions. Each destination row y must equal snapshot row y
    // - shift.
    for (int shift : {-3, 3}) {
        Canvas c(20, 20);
        c.pattern();
        const std::vector<COLORREF> before = c.snapshot();
        BitBlt(c.dc(), 0, shift, 20, 20, c.dc(), 0, 0, SRCCOPY);
        for (int y = std::max(0, shift); y < std::min(20, 20 + shift); ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(c.at(x, y), before[size_t(y - shift) * 20 + size_t(x)]) << shift;
    }
}

TEST(BitBlt, PatternAndConstantOperations) {
    const COLORREF start = RGB(0x12, 0x34, 0x56);
    const COLORREF brushColor = RGB(0xF0, 0x0F, 0x55);
    // DSTINVERT flips every destination bit (0x12 becomes 0xED), and PATINVERT XORs brush and
    // destination. None of these reads a source, so the source context is null.
    const std::pair<DWORD, COLORREF> cases[] = {
        {PATCOPY, brushColor},
        {BLACKNESS, RGB(0, 0, 0)},
        {WHITENESS, RGB(255, 255, 255)},
        {DSTINVERT, RGB(0xED, 0xCB, 0xA9)},
        {PATINVERT, RGB(0x12 ^ 0xF0, 0x34 ^ 0x0F, 0x56 ^ 0x55)},
    };
    for (const auto& [rop, expected] : cases) {
        Canvas c(8, 8, start);
        HBRUSH brush = CreateSolidBrush(brushColor);
        HGDIOBJ old = SelectObject(c.dc(), brush);
        EXPECT_TRUE(BitBlt(c.dc(), 2, 2, 4, 4, nullptr, 0, 0, rop));
        EXPECT_EQ(c.at(2, 2), expected) << std::hex << rop;
        EXPECT_EQ(c.at(5, 5), expected) << std::hex << rop;
        // (6, 6) lies just past the 4 x 4 block that starts at (2, 2).
        EXPECT_EQ(c.at(6, 6), start) << std::hex << rop;
        SelectObject(c.dc(), old);
        DeleteObject(brush);
    }
    Canvas c(4, 4);
    // SRCCOPY needs a source, so a null one fails.
    EXPECT_FALSE(BitBlt(c.dc(), 0, 0, 4, 4, nullptr, 0, 0, SRCCOPY));
}

TEST(BitBlt, GraphCopyClippedByARegionLeavesOutTheLastColumnAndRow) {
    // A memory bitmap of the panel's size copied into the panel {10, 5, 30, 20}, clipped by
    // a region of the same rectangle.
    Canvas screen(40, 30, RGB(9, 9, 9));
    const RECT graph{10, 5, 30, 20};
    // One pixel larger than the region each way: 21 x 16 for {10, 5, 30, 20}. Region right and
    // bottom edges are exclusive, so only the 20 x 15 pixels at x 10..29 and y 5..19 turn white.
    const int gW = graph.right - graph.left + 1, gH = graph.bottom - graph.top + 1;
    HRGN rgn = CreateRectRgn(graph.left, graph.top, graph.right, graph.bottom);
    ExtSelectClipRgn(screen.dc(), rgn, RGN_AND);
    HDC mem = CreateCompatibleDC(screen.dc());
    HBITMAP bmp = CreateCompatibleBitmap(screen.dc(), gW, gH);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, gW, gH};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    BitBlt(screen.dc(), graph.left, graph.top, gW, gH, mem, 0, 0, SRCCOPY);
    std::vector<Pixel> expected;
    for (int y = graph.top; y < graph.bottom; ++y)
        for (int x = graph.left; x < graph.right; ++x)
            expected.push_back(Pixel{x, y});
    EXPECT_EQ(toString(pixelsOf(screen, RGB(255, 255, 255))), toString(expected));
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    DeleteObject(rgn);
}

TEST(StretchBlt, ShrinksByTheNearestPixel) {
    Canvas src(40, 20), dst(10, 5);
    src.pattern();
    EXPECT_TRUE(StretchBlt(dst.dc(), 0, 0, 10, 5, src.dc(), 0, 0, 40, 20, SRCCOPY));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(dst.at(x, y), src.at(4 * x + 2, 4 * y + 2)) << x << "," << y;
}

TEST(ScreenContext, CompatibleBitmapsAre32BitsDeep) {
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    HBITMAP bmp = CreateCompatibleBitmap(screen, 33, 17);
    BITMAP bm{};
    EXPECT_EQ(GetObject(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmHeight, 17);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // 32-bit rows need no padding, so 33 pixels take 132 bytes.
    EXPECT_EQ(bm.bmWidthBytes, 33 * 4);
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYICON), 32);
    DeleteObject(bmp);
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}  // namespace
