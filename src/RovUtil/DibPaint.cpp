#include <algorithm>
#include <cstdint>

#include "RovUtil/RovUtil.h"

namespace {

// An inclusive rectangle in 64 bits, so that no given coordinates can overflow its sizes.
struct Span {
    int64_t left, top, right, bottom;
    int64_t width() const { return right - left + 1; }
    int64_t height() const { return bottom - top + 1; }
};

Span spanOf(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

bool fitsInt(int64_t v) {
    return v >= INT32_MIN && v <= INT32_MAX;
}

// src cut to the image's pixels; false when nothing of it lies inside.
bool clipToImage(const Span& src, int64_t width, int64_t height, Span& clipped) {
    clipped = {std::max<int64_t>(src.left, 0), std::max<int64_t>(src.top, 0),
               std::min<int64_t>(src.right, width - 1), std::min<int64_t>(src.bottom, height - 1)};
    return clipped.left <= clipped.right && clipped.top <= clipped.bottom;
}

// 1:1. The source point counts from the picture's bottom row, so rows src.top to src.bottom land
// at dst.top downwards; every scan line of the image is handed over.
int copyOneToOne(HDC hdc, const Span& dst, const Span& src, const Span& clipped, int64_t height,
                 const void* bits, const BITMAPINFO* info) {
    int64_t x = dst.left + (clipped.left - src.left);
    int64_t y = dst.top + (clipped.top - src.top);
    if (!fitsInt(x) || !fitsInt(y))
        return 0;
    return SetDIBitsToDevice(hdc, static_cast<int>(x), static_cast<int>(y),
                             static_cast<DWORD>(clipped.width()),
                             static_cast<DWORD>(clipped.height()), static_cast<int>(clipped.left),
                             static_cast<int>(height - clipped.bottom - 1), 0,
                             static_cast<UINT>(height), bits, info, DIB_RGB_COLORS);
}

// Where a source edge offset pixels (0 to sourceSize) into the source span lands when that span
// is stretched onto destSize pixels from origin. Sizes and offsets reach 2^32, so the product
// takes 128 bits; the result lies between origin and origin + destSize.
int64_t mapEdge(int64_t origin, int64_t offset, int64_t destSize, int64_t sourceSize) {
    return origin + static_cast<int64_t>(static_cast<__int128>(offset) * destSize / sourceSize);
}

// Stretched. A source rectangle reaching outside the image keeps its mapping: only the part of
// the destination that shows image pixels is drawn.
int stretch(HDC hdc, const Span& dst, const Span& src, const Span& clipped, const void* bits,
            const BITMAPINFO* info) {
    const int64_t left = mapEdge(dst.left, clipped.left - src.left, dst.width(), src.width());
    const int64_t right = mapEdge(dst.left, clipped.right + 1 - src.left, dst.width(), src.width());
    const int64_t top = mapEdge(dst.top, clipped.top - src.top, dst.height(), src.height());
    const int64_t bottom =
        mapEdge(dst.top, clipped.bottom + 1 - src.top, dst.height(), src.height());
    if (right <= left || bottom <= top)
        return 0;
    if (!fitsInt(left) || !fitsInt(top) || !fitsInt(right - left) || !fitsInt(bottom - top))
        return 0;
    return StretchDIBits(hdc, static_cast<int>(left), static_cast<int>(top),
                         static_cast<int>(right - left), static_cast<int>(bottom - top),
                         static_cast<int>(clipped.left), static_cast<int>(clipped.top),
                         static_cast<int>(clipped.width()), static_cast<int>(clipped.height()),
                         bits, info, DIB_RGB_COLORS, SRCCOPY);
}

}  // namespace

int DibPaint(HDC hdc, const RECT* dst, HDIB dib, const RECT* src, HPALETTE palette) {
    if (!dib || !dst || !src)
        return 0;
    const void* header = DibGetHeader(dib);
    const void* bits = DibGetBits(dib);
    if (!header || !bits)
        return 0;

    HPALETTE oldPalette = nullptr;
    if (palette)
        oldPalette = SelectPalette(hdc, palette, TRUE);
    SetStretchBltMode(hdc, COLORONCOLOR);

    const Span d = spanOf(*dst), s = spanOf(*src);
    const int64_t width = DibHeaderGetWidth(header), height = DibHeaderGetHeight(header);
    const auto* info = static_cast<const BITMAPINFO*>(header);
    Span clipped;
    int result = 0;
    // Reversed or empty rectangles draw nothing: mirroring is not offered.
    if (d.width() > 0 && d.height() > 0 && s.width() > 0 && s.height() > 0 &&
        clipToImage(s, width, height, clipped)) {
        if (d.width() == s.width() && d.height() == s.height())
            result = copyOneToOne(hdc, d, s, clipped, height, bits, info);
        else
            result = stretch(hdc, d, s, clipped, bits, info);
    }

    if (palette)
        SelectPalette(hdc, oldPalette, TRUE);
    return result;
}

int DibDraw(HDC hdc, HDIB dib, const RECT* dst, const RECT* src) {
    RECT whole = {0, 0, DibGetWidth(dib) - 1, DibGetHeight(dib) - 1};
    RECT d = dst ? *dst : whole;
    RECT s = src ? *src : whole;
    if (!hdc)
        return 0;
    return DibPaint(hdc, &d, dib, &s, nullptr);
}
