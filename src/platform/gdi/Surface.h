// Pixel memory a context draws into, and the per-pixel operations on it. Every function
// here writes inside the surface only if the caller passes coordinates inside it: the
// caller clips.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/WinTypes.h"

namespace gdi {

enum class PixelFormat : uint8_t {
    Xrgb32,  // 0x00RRGGBB per 32-bit word
    Bgr24,   // blue, green, red bytes (24-bit DIB sections)
};

struct Surface {
    uint8_t* top = nullptr;  // first byte of the top row
    ptrdiff_t stride = 0;    // bytes from one row to the next one down (negative bottom-up)
    int width = 0;
    int height = 0;
    PixelFormat format = PixelFormat::Xrgb32;

    bool empty() const { return !top || width <= 0 || height <= 0; }
    uint8_t* row(int y) const { return top + ptrdiff_t(y) * stride; }
};

// The binary raster operations R2_BLACK (1) to R2_WHITE (16).
enum class Rop2 : uint8_t {
    Black = 1,
    NotMergePen,
    MaskNotPen,
    NotCopyPen,
    MaskPenNot,
    Not,
    XorPen,
    NotMaskPen,
    MaskPen,
    NotXorPen,
    Nop,
    MergeNotPen,
    CopyPen,
    MergePenNot,
    MergePen,
    White
};

inline uint32_t colorToPixel(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF pixelToColor(uint32_t p) {
    return ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
}

// The one place a binary raster operation combines pen and destination.
inline uint32_t applyRop2(Rop2 op, uint32_t dst, uint32_t pen) {
    uint32_t r;
    switch (op) {
    case Rop2::Black: r = 0; break;
    case Rop2::NotMergePen: r = ~(dst | pen); break;
    case Rop2::MaskNotPen: r = dst & ~pen; break;
    case Rop2::NotCopyPen: r = ~pen; break;
    case Rop2::MaskPenNot: r = pen & ~dst; break;
    case Rop2::Not: r = ~dst; break;
    case Rop2::XorPen: r = dst ^ pen; break;
    case Rop2::NotMaskPen: r = ~(dst & pen); break;
    case Rop2::MaskPen: r = dst & pen; break;
    case Rop2::NotXorPen: r = ~(dst ^ pen); break;
    case Rop2::Nop: r = dst; break;
    case Rop2::MergeNotPen: r = dst | ~pen; break;
    case Rop2::CopyPen: r = pen; break;
    case Rop2::MergePenNot: r = pen | ~dst; break;
    case Rop2::MergePen: r = dst | pen; break;
    default: r = 0xFFFFFFu; break;
    }
    return r & 0xFFFFFFu;
}

// A ternary raster operation (the high word's low byte of a BitBlt code) on pattern, source
// and destination: bit (p << 2 | s << 1 | d) of code gives the result bit.
uint32_t applyRop3(uint8_t code, uint32_t pat, uint32_t src, uint32_t dst);

// Inline: lines and the clipped primitives call them once per pixel.
inline uint32_t readPixel(const Surface& s, int x, int y) {
    const uint8_t* p = s.row(y);
    if (s.format == PixelFormat::Xrgb32)
        return reinterpret_cast<const uint32_t*>(p)[x] & 0xFFFFFFu;
    p += ptrdiff_t(x) * 3;
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
}

inline void writePixel(const Surface& s, int x, int y, uint32_t px) {
    uint8_t* p = s.row(y);
    if (s.format == PixelFormat::Xrgb32) {
        reinterpret_cast<uint32_t*>(p)[x] = px & 0xFFFFFFu;
        return;
    }
    p += ptrdiff_t(x) * 3;
    p[0] = uint8_t(px);
    p[1] = uint8_t(px >> 8);
    p[2] = uint8_t(px >> 16);
}
// Pixels x0 .. x1-1 of row y combined with px.
void fillSpan(const Surface& s, int y, int x0, int x1, uint32_t px, Rop2 op);
// n pixels from src (0x00RRGGBB) into row y at x.
void writeRow(const Surface& s, int x, int y, const uint32_t* src, int n);
// n pixels of row y at x into out (0x00RRGGBB).
void readRow(const Surface& s, int x, int y, uint32_t* out, int n);

}  // namespace gdi
