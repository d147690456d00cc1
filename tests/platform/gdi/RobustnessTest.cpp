// Out-of-range arguments: no call reads or writes outside an image or a surface, and none
// takes long, whatever the coordinates and sizes. Run under AddressSanitizer.
#include <climits>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "Canvas.h"
#include "gdi/SoftwareDc.h"

namespace {

// Holds a header plus a pixel buffer sized to it. A positive height is bottom-up and a negative
// one top-down, as dib32's -4 is. Each row is rounded up to 4 bytes: 7 pixels x 24 bits is 21
// bytes, padded to 24, times 5 rows gives 120 bytes.
struct SmallDib {
    BITMAPINFO info{};
    std::vector<uint8_t> bits;
    SmallDib(int w, int h, int bpp) {
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = WORD(bpp);
        info.bmiHeader.biClrUsed = bpp <= 8 ? 1 : 0;  // BITMAPINFO holds one colour
        // Exactly the rows the header declares: ASan reports any read past them.
        bits.assign(size_t((w * bpp / 8 + 3) / 4 * 4) * size_t(h < 0 ? -h : h), 0x5A);
    }
};

using Call = std::function<void(HDC)>;

std::vector<std::pair<const char*, Call>> extremeCalls() {
    // Static so that the returned lambdas can refer to these buffers after the function returns.
    // Statics are not captured by [=] but named directly.
    static SmallDib dib24(7, 5, 24), dib32(3, -4, 32), dib8(5, 3, 8);
    // The differences between these two, such as big - small, do not fit in an int.
    const int big = INT_MAX, small = INT_MIN;
    return {
        {"LineTo across everything",
         [=](HDC dc) {
             MoveToEx(dc, small, small, nullptr);
             LineTo(dc, big, big);
         }},
        {"LineTo far away",
         [=](HDC dc) {
             MoveToEx(dc, big, 0, nullptr);
             // An end point near INT_MAX in x that sweeps to INT_MIN in y.
             LineTo(dc, big - 5, small);
         }},
        {"LineTo nearly flat",
         [=](HDC dc) {
             MoveToEx(dc, small, 3, nullptr);
             // A rise of one pixel across the whole int range gives a slope close to zero.
             LineTo(dc, big, 4);
         }},
        {"wide LineTo",
         [=](HDC dc) {
             // A 50-pixel pen takes the wide-line path rather than the 1-pixel one.
             HPEN pen = CreatePen(PS_SOLID, 50, RGB(1, 1, 1));
             HGDIOBJ old = SelectObject(dc, pen);
             MoveToEx(dc, small, small, nullptr);
             LineTo(dc, big, big);
             SelectObject(dc, old);
             DeleteObject(pen);
         }},
        {"Rectangle",
         [=](HDC dc) {
             Rectangle(dc, small, small, big, big);
             // A zero-sized rectangle sitting at the largest coordinates.
             Rectangle(dc, big, big, big, big);
         }},
        {"Ellipse",
         [=](HDC dc) {
             Ellipse(dc, small, small, big, big);
             // An ellipse with one ordinary side and one at INT_MAX.
             Ellipse(dc, -3, -3, 5, big);
         }},
        {"Arc", [=](HDC dc) { Arc(dc, small, small, big, big, 0, small, big, 0); }},
        {"FillRect",
         [=](HDC dc) {
             RECT r{small, small, big, big};
             FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
         }},
        {"FrameRect",
         [=](HDC dc) {
             RECT r{small, small, big, big};
             FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
         }},
        {"PatBlt",
         [=](HDC dc) {
             // small + big is -1, so this rectangle spans nearly the whole negative range. The
             // second call inverts a rectangle whose far corner overflows.
             PatBlt(dc, small, small, big, big, PATCOPY);
             PatBlt(dc, big, big, big, big, DSTINVERT);
         }},
        {"TextOutA",
         [=](HDC dc) {
             TextOutA(dc, big - 3, 5, "abc", 3);
             TextOutA(dc, small, small, "abc", 3);
         }},
        {"huge font",
         [=](HDC dc) {
             HFONT f = CreateFontA(small, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "");
             HGDIOBJ old = SelectObject(dc, f);
             TextOutA(dc, 0, 0, "W", 1);
             SelectObject(dc, old);
             DeleteObject(f);
         }},
        {"SetDIBitsToDevice source beyond",
         [=](HDC dc) {
             // The source origin lies before the image, the extent goes past it, and the sizes are
             // passed as the largest DWORD.
             SetDIBitsToDevice(dc, 0, 0, 100, 100, -50, -50, 0, 5, dib24.bits.data(), &dib24.info,
                               DIB_RGB_COLORS);
             SetDIBitsToDevice(dc, 0, 0, 0xFFFFFFFF, 0xFFFFFFFF, big, big, 0, 5, dib24.bits.data(),
                               &dib24.info, DIB_RGB_COLORS);
             SetDIBitsToDevice(dc, small, small, 0xFFFFFFFF, 3, small, small, 0, 5,
                               dib24.bits.data(), &dib24.info, DIB_RGB_COLORS);
         }},
        {"SetDIBitsToDevice lines beyond",
         [=](HDC dc) {
             // These calls declare far more scan lines than the 5, 4 and 3 rows the buffers hold.
             // The last one also starts scanning past the image.
             SetDIBitsToDevice(dc, 0, 0, 7, 5, 0, 0, 2, 0xFFFFFFFF, dib24.bits.data(), &dib24.info,
                               DIB_RGB_COLORS);
             SetDIBitsToDevice(dc, 0, 0, 3, 4, 0, 0, 1, 100, dib32.bits.data(), &dib32.info,
                               DIB_RGB_COLORS);
             SetDIBitsToDevice(dc, 0, 0, 5, 3, 0, 0, 0xFFFFFFF0, 100, dib8.bits.data(), &dib8.info,
                               DIB_RGB_COLORS);
         }},
        {"StretchDIBits extremes",
         [=](HDC dc) {
             StretchDIBits(dc, small, small, big, big, 0, 0, 7, 5, dib24.bits.data(), &dib24.info,
                           DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(dc, 0, 0, 50, 50, -3, -3, big, big, dib24.bits.data(), &dib24.info,
                           DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(dc, 0, 0, 50, 50, big, small, 7, 5, dib32.bits.data(), &dib32.info,
                           DIB_RGB_COLORS, SRCCOPY);
             // Negative destination and source sizes, which ask for a mirrored copy.
             StretchDIBits(dc, 40, 40, small, small, 0, 0, small, small, dib8.bits.data(),
                           &dib8.info, DIB_RGB_COLORS, SRCCOPY);
             // SRCINVERT combines with the destination, so destination pixels are read as well as
             // written.
             StretchDIBits(dc, 0, 0, 50, 50, 0, 0, 7, 5, dib24.bits.data(), &dib24.info,
                           DIB_RGB_COLORS, SRCINVERT);
         }},
        {"BitBlt extremes",
         [=](HDC dc) {
             HDC mem = CreateCompatibleDC(dc);
             HBITMAP bmp = CreateCompatibleBitmap(dc, 9, 9);
             HGDIOBJ old = SelectObject(mem, bmp);
             BitBlt(dc, small, small, big, big, mem, small, small, SRCCOPY);
             BitBlt(dc, -4, -4, big, big, mem, -2, big, SRCCOPY);
             BitBlt(dc, 0, 0, 50, 50, mem, 0, 0, SRCPAINT);
             // Source and destination are the same context, overlapping with an offset of 3
             // pixels.
             BitBlt(dc, 0, 0, 50, 50, dc, 3, 3, SRCCOPY);
             StretchBlt(dc, big, big, small, small, mem, 0, 0, 9, 9, SRCCOPY);
             StretchBlt(dc, 0, 0, 50, 50, mem, small, small, big, big, SRCCOPY);
             SelectObject(mem, old);
             DeleteObject(bmp);
             DeleteDC(mem);
         }},
        {"clip region extremes",
         [=](HDC dc) {
             // A region over the whole int range. Offsetting it by INT_MAX moves its coordinates
             // past what an int holds.
             HRGN r = CreateRectRgn(small, small, big, big);
             ExtSelectClipRgn(dc, r, RGN_AND);
             OffsetRgn(r, big, big);
             ExtSelectClipRgn(dc, r, RGN_AND);
             RECT all{small, small, big, big};
             FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
             // Removes the clip again on this context once the fill has run.
             SelectClipRgn(dc, nullptr);
             DeleteObject(r);
         }},
        {"pixels",
         [=](HDC dc) {
             SetPixel(dc, big, small, 0);
             GetPixel(dc, small, big);
         }},
    };
}

// Every call runs against four targets: a DIB section, a framebuffer with a margin, a memory
// context with its default bitmap, and no context at all.
TEST(Robustness, ExtremeCoordinatesAndSizesStayInsideEverySurface) {
    for (const auto& [name, call] : extremeCalls()) {
        Canvas canvas(50, 50);  // a DIB section
        call(canvas.dc());
        // A framebuffer whose rows are longer than its width; the margin must stay untouched.
        std::vector<uint32_t> fb(size_t(64) * 41, 0xC0FFEE);
        // Each row is 64 pixels (256 bytes) long, and only the first 50 are part of the surface.
        HDC dc = gdiCreateFramebufferDc(fb.data(), 50, 40, 64 * 4);
        call(dc);
        gdiDestroyDc(dc);
        for (int y = 0; y < 41; ++y) {
            for (int x = 0; x < 64; ++x) {
                // Only the margin is checked. Pixels inside the surface may hold anything the call
                // drew.
                if (x >= 50 || y >= 40) {
                    ASSERT_EQ(fb[size_t(y) * 64 + size_t(x)], 0xC0FFEEu)
                        << name << " at " << x << "," << y;
                }
            }
        }
        // A memory context still holding its 1 x 1 default bitmap, and no context at all.
        HDC empty = CreateCompatibleDC(nullptr);
        call(empty);
        DeleteDC(empty);
        // Nothing is checked for the null context beyond the call returning without a fault.
        call(nullptr);
    }
}

}  // namespace
