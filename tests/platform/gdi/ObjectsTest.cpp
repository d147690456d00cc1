// Objects, selection, saved states, framebuffer contexts and icons.
#include <vector>

#include <gtest/gtest.h>

#include "Canvas.h"
#include "gdi/SoftwareDc.h"

namespace {

// A fresh context holds BLACK_PEN, WHITE_BRUSH and SYSTEM_FONT. Each SelectObject returns the
// object it displaces of the same kind, so the pen, brush and font slots do not disturb each
// other.
TEST(SelectObject, ReturnsThePreviousObjectOfEachKind) {
    Canvas c(4, 4);
    HDC dc = c.dc();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    HFONT font = CreateFontA(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Sans");
    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    // Putting the stock objects back first releases the created ones, so all three deletes at the
    // end succeed.
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(WHITE_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), font);
    LOGPEN lp{};
    // GetObject returns the number of bytes it wrote, here the whole LOGPEN.
    EXPECT_EQ(GetObject(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObjectType(brush), DWORD(OBJ_BRUSH));
    // A Canvas context reports itself as a memory context.
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_MEMDC));
    for (HGDIOBJ o : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font)})
        EXPECT_TRUE(DeleteObject(o));
}

TEST(Handles, DeletedAndMadeUpHandlesAreRefused) {
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    ASSERT_TRUE(DeleteObject(pen));
    // Once deleted, the handle is no longer known, so a second delete fails.
    EXPECT_FALSE(DeleteObject(pen));
    HDC dc = CreateCompatibleDC(nullptr);
    // The pen deleted above cannot be selected, so SelectObject returns null.
    EXPECT_EQ(SelectObject(dc, pen), nullptr);
    ASSERT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    const HDC fake = reinterpret_cast<HDC>(uintptr_t(0x1234));
    // dc was deleted at the line above, so LineTo fails on it just as it does on the made-up
    // handle.
    EXPECT_FALSE(LineTo(dc, 1, 1));
    EXPECT_FALSE(LineTo(fake, 1, 1));
    EXPECT_EQ(SetBkMode(fake, OPAQUE), 0);
    EXPECT_EQ(GetPixel(nullptr, 0, 0), CLR_INVALID);
    EXPECT_EQ(SelectObject(nullptr, GetStockObject(BLACK_PEN)), nullptr);
    // 99 is not a pen style, so no pen is made.
    EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));  // ignored, stays usable
    // The stock pen keeps its type after the DeleteObject call above.
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), DWORD(OBJ_PEN));
}

// The pen is deleted while it is selected, yet the line still comes out green. The context
// therefore keeps drawing with it until it is replaced.
TEST(Handles, APenDeletedWhileSelectedKeepsDrawing) {
    Canvas c(10, 3);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HGDIOBJ old = SelectObject(c.dc(), pen);
    DeleteObject(pen);
    MoveToEx(c.dc(), 0, 1, nullptr);
    LineTo(c.dc(), 10, 1);
    EXPECT_EQ(c.at(5, 1), RGB(0, 255, 0));
    SelectObject(c.dc(), old);
}

// A bitmap can be selected into only one memory context at a time, and cannot be deleted while it
// is selected.
TEST(Bitmaps, ASelectedBitmapIsNotDeletedNorSelectedTwice) {
    HDC a = CreateCompatibleDC(nullptr);
    HDC b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(a, 8, 8);
    HGDIOBJ oldA = SelectObject(a, bmp);
    // oldA is the default bitmap the fresh context held, which must be non-null to swap back.
    ASSERT_NE(oldA, nullptr);
    EXPECT_EQ(SelectObject(b, bmp), nullptr);
    EXPECT_FALSE(DeleteObject(bmp));
    // Swapping the default back releases bmp from a, so b can then take it.
    EXPECT_EQ(SelectObject(a, oldA), bmp);
    EXPECT_NE(SelectObject(b, bmp), nullptr);
    DeleteDC(b);  // deleting the context lets go of its bitmap
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteDC(a);
}

// Memory of a deleted bitmap may be handed to the next one of its size: it must start black
// all the same.
TEST(Bitmaps, ANewCompatibleBitmapStartsBlackAfterOneOfItsSizeWasDeleted) {
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    for (int round = 0; round < 3; ++round) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 37, 23);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ old = SelectObject(mem, bitmap);
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37; ++x)
                ASSERT_EQ(GetPixel(mem, x, y), RGB(0, 0, 0))
                    << "round " << round << " at " << x << "," << y;
        RECT all{0, 0, 37, 23};
        // Painting the bitmap white before releasing it means that if a later round got the same
        // memory back, its black check would fail.
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SelectObject(mem, old);
        DeleteObject(bitmap);
    }
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}

TEST(SaveDC, RestoreBringsBackObjectsModesAndClip) {
    Canvas c(20, 20);
    HDC dc = c.dc();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 9, 9));
    // SaveDC returns a positive save level. Everything changed after it must come back on restore.
    const int level = SaveDC(dc);
    EXPECT_GT(level, 0);
    SelectObject(dc, pen);
    SetROP2(dc, R2_XORPEN);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(1, 1, 1));
    HRGN rgn = CreateRectRgn(0, 0, 2, 2);
    SelectClipRgn(dc, rgn);
    // -1 restores the most recent save, bringing back the stock pen, R2_COPYPEN, OPAQUE, black
    // text and no clip region.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
    RECT box;
    GetClipBox(dc, &box);
    // A right edge of 20 is the full canvas width, so the 2 x 2 clip region is gone.
    EXPECT_EQ(box.right, 20);
    EXPECT_FALSE(RestoreDC(dc, 1));  // nothing saved any more
    DeleteObject(rgn);
    DeleteObject(pen);
}

TEST(FramebufferDc, DrawsIntoTheCallersPixelsWithinWidthAndHeightOnly) {
    const int width = 10, height = 6, stridePixels = 13;
    // One row beyond height is allocated, so writes just past the last row are caught. Each row is
    // 13 pixels, of which only 10 may change.
    std::vector<uint32_t> pixels(size_t(stridePixels) * (height + 1), 0xABCDEF);
    // The stride is given in bytes: 13 x 4 = 52.
    HDC dc = gdiCreateFramebufferDc(pixels.data(), width, height, stridePixels * 4);
    ASSERT_NE(dc, nullptr);
    RECT all{-100, -100, 100, 100};
    HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    // The rectangle reaches far beyond the surface on every side, so clipping alone must keep the
    // fill to 10 x 6.
    FillRect(dc, &all, brush);
    for (int y = 0; y <= height; ++y)
        for (int x = 0; x < stridePixels; ++x) {
            bool inside = x < width && y < height;
            // The framebuffer word holds red in the high byte, so RGB(0x11, 0x22, 0x33) is stored
            // as 0x112233.
            ASSERT_EQ(pixels[size_t(y) * stridePixels + x], inside ? 0x112233u : 0xABCDEFu)
                << x << "," << y;
        }
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
    EXPECT_FALSE(DeleteDC(dc));  // owned by whoever created it
    // gdiDestroyDc is the release path for these contexts. Afterwards the handle is refused, as
    // LineTo shows.
    gdiDestroyDc(dc);
    EXPECT_FALSE(LineTo(dc, 0, 0));
    DeleteObject(brush);
    // A stride of 36 bytes is shorter than the 40 bytes of a 10-pixel row, so creation is refused.
    // A null pixel pointer is refused too.
    EXPECT_EQ(gdiCreateFramebufferDc(pixels.data(), width, height, width * 4 - 4), nullptr);
    EXPECT_EQ(gdiCreateFramebufferDc(nullptr, width, height, width * 4), nullptr);
}

TEST(DrawIcon, BlendsByAlphaAtTheIconsOwnSize) {
    std::vector<uint32_t> argb(32 * 32, 0x00FFFFFF);  // transparent
    argb[0] = 0xFFFF0000;                             // opaque red, top left
    // Index 33 is row 1, column 1 of a 32-pixel-wide image.
    argb[33] = 0x800000FF;                            // half blue at (1, 1)
    HICON icon = gdiCreateIconFromPixels(32, 32, argb.data());
    ASSERT_NE(icon, nullptr);
    Canvas c(40, 40, RGB(0, 0, 0));
    EXPECT_TRUE(DrawIcon(c.dc(), 4, 5, icon));
    EXPECT_EQ(c.at(4, 5), RGB(255, 0, 0));
    // Half-alpha blue over black: 0x80 of full blue gives 128.
    EXPECT_EQ(c.at(5, 6), RGB(0, 0, 128));
    // Only the two non-transparent icon pixels may differ. Fully transparent pixels leave the
    // canvas as it was.
    EXPECT_EQ(changedSince(c, Canvas(40, 40).snapshot()).size(), 2u);
    // At (-31, 39) the 32 x 32 icon covers x -31 to 0 and y 39 to 70, so only (0, 39) lies on the
    // canvas.
    EXPECT_TRUE(DrawIcon(c.dc(), -31, 39, icon));  // mostly outside
    EXPECT_TRUE(DestroyIcon(icon));
    // Once destroyed, the icon handle is refused.
    EXPECT_FALSE(DrawIcon(c.dc(), 0, 0, icon));
}

TEST(Rects, ArithmeticFollowsTheExclusiveRightAndBottom) {
    RECT a, b, r;
    SetRect(&a, 0, 0, 10, 10);
    SetRect(&b, 5, 5, 15, 15);
    EXPECT_TRUE(IntersectRect(&r, &a, &b));
    const RECT overlap{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&r, &overlap));
    SetRect(&b, 10, 0, 20, 10);
    // b starts at x = 10, which is a's exclusive right edge.
    EXPECT_FALSE(IntersectRect(&r, &a, &b));  // touching edges share no pixel
    // A failed intersection leaves r empty.
    EXPECT_TRUE(IsRectEmpty(&r));
    EXPECT_TRUE(PtInRect(&a, POINT{9, 9}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 9}));
    // The union of {0,0,10,10} and {10,0,20,10} is {0,0,20,10}.
    UnionRect(&r, &a, &b);
    EXPECT_EQ(r.right, 20);
    // InflateRect grows each side by the amounts given, turning {0,0,20,10} into {-1,-2,21,12}.
    InflateRect(&r, 1, 2);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.bottom, 12);
}

}  // namespace
