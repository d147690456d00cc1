// The program's logo for the About box, drawn through the GDI calls.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ResourceArt.h"
#include "gdi/WinGdi.h"

// The logo: the icon's lens and the program's name on a dark band, the size of the logo
// static's interior.
std::vector<uint32_t> drawLogo(int width, int height) {
    // On any failure of the GDI set-up this zero-filled vector is returned as it is. The copy at
    // the end fills it otherwise.
    std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so row 0 of bits is the top row, the same
    // order the function returns.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Each object that was created is released before the early return; a null handle is skipped.
    if (dc == nullptr || bitmap == nullptr || bits == nullptr) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        return rgb;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        // Vertical gradient from 0x30 at the top down to 0x18 on the last row: with height 25, y =
        // 24 gives 0x30 - 24*0x18/24 = 0x18. The max(1, ...) keeps a one-row logo from dividing by
        // zero. Red takes half the shade and green three quarters, so the band leans blue.
        const int shade = 0x30 - y * 0x18 / std::max(1, height - 1);
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y) * width + x] =
                static_cast<uint32_t>(shade / 2 << 16 | shade * 3 / 4 << 8 | shade);
    }
    // The lens is 4 pixels shorter than the band and sits at (4, 2), leaving 2 pixels above and
    // below it: height 25 gives a 21-pixel icon on rows 2 to 22.
    const int lens = height - 4;
    const std::vector<uint32_t> mark = drawIcon(lens);
    for (int y = 0; y < lens; ++y) {
        for (int x = 0; x < lens; ++x) {
            const uint32_t s = mark[static_cast<size_t>(y) * lens + x];
            const uint32_t a = s >> 24;
            uint32_t& d = px[static_cast<size_t>(y + 2) * width + x + 4];
            auto blend = [&](int shift) {
                const uint32_t sc = s >> shift & 0xFF, dc2 = d >> shift & 0xFF;
                // drawIcon returns straight alpha, so each channel mixes as icon*a + band*(255 -
                // a). a = 255 gives the icon's colour and a = 0 keeps the band. The alpha byte of
                // the result stays 0.
                return (sc * a + dc2 * (255 - a)) / 255 << shift;
            };
            d = blend(16) | blend(8) | blend(0);
        }
    }
    // A negative height asks for a character height rather than a cell height, here 6 pixels less
    // than the band (19 for 25). 700 is bold.
    HFONT font =
        CreateFontA(-(height - 6), 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "DejaVu Sans");
    // When the font cannot be created, the text is drawn in the DC's current font and nothing is
    // deselected later.
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xF2, 0xF5, 0xF8));
    TextOutA(dc, lens + 10, 2, "Tessaro", 7);
    SIZE name{};
    GetTextExtentPoint32A(dc, "Tessaro", 7, &name);
    SetTextColor(dc, RGB(0x3A, 0xE0, 0x5A));
    // "focus" starts 6 pixels after the measured end of the name, which began at lens + 10.
    TextOutA(dc, lens + 16 + name.cx, 2, "focus", 5);
    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // The pixels are copied out while the section still exists, because bits belongs to the bitmap
    // deleted below.
    std::copy(px, px + rgb.size(), rgb.begin());
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return rgb;
}
