// The public blits: BitBlt and StretchBlt between contexts, and PatBlt pattern fills.
#include <algorithm>
#include <cstring>
#include <vector>

#include "PixelSource.h"
#include "RectSet.h"

using namespace gdi;

namespace {

// A context's pixels as a blit source. When source and destination share pixel memory the
// source is copied first, so that overlapping copies read the picture as it was.
PixelSource sourceOf(const Dc& src, const Dc& dst, std::vector<uint8_t>& copy) {
    // Only a source whose first row starts at the destination's first row counts as shared; any
    // other source, and an empty one, is read in place.
    PixelSource s = surfaceSource(src.surface);
    if (src.surface.empty() || src.surface.top != dst.surface.top)
        return s;
    const Surface& sf = src.surface;
    // The copy is packed without row padding: a Bgr24 source 10 pixels wide gives 30-byte rows, an
    // Xrgb32 one 40-byte rows.
    const size_t rowBytes = size_t(sf.width) * (sf.format == PixelFormat::Bgr24 ? 3 : 4);
    copy.resize(rowBytes * size_t(sf.height));
    for (int y = 0; y < sf.height; ++y)
        std::memcpy(copy.data() + rowBytes * size_t(y), sf.row(y), rowBytes);
    // The copy is laid out top-down with a positive stride, whatever the sign of the source's
    // stride.
    s.top = copy.data();
    s.stride = ptrdiff_t(rowBytes);
    return s;
}

// Raster operations without a source, over the destination rectangle.
void patternFill(const Dc& d, int64_t x, int64_t y, int64_t w, int64_t h, DWORD rop) {
    if (w <= 0 || h <= 0)
        return;
    // Clamping keeps x + w and y + h inside LONG: x = INT32_MAX with w = 10 gives a right edge of
    // INT32_MAX, so the rectangle comes out empty.
    auto c = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const RECT rect{c(x), c(y), c(x + w), c(y + h)};
    const Brush& brush = *d.state.brush;
    const uint8_t code = uint8_t(rop >> 16);
    // In a raster code the pattern is the highest input, so the code ignores it only when both
    // nibbles match: DSTINVERT (0x55) has no pattern, PATCOPY (0xF0) has one.
    const bool usesPattern = ((code >> 4) & 0x0F) != (code & 0x0F);
    if (usesPattern && brush.style == BS_NULL)
        return;  // a hollow brush paints nothing
    const uint32_t pat = colorToPixel(brush.color);
    // The five common codes become Rop2 span fills; any other code falls through to the per-pixel
    // loop below.
    switch (rop) {
    case PATCOPY: fillRectClipped(d, rect, pat, Rop2::CopyPen); return;
    case PATINVERT: fillRectClipped(d, rect, pat, Rop2::XorPen); return;
    case DSTINVERT: fillRectClipped(d, rect, 0, Rop2::Not); return;
    case BLACKNESS: fillRectClipped(d, rect, 0, Rop2::Black); return;
    case WHITENESS: fillRectClipped(d, rect, 0, Rop2::White); return;
    default: break;
    }
    // Per-pixel path for the remaining codes, with 0 in the source's place: callers get here only
    // for codes that read no source.
    for (const RECT& clip : d.clip) {
        RECT r = intersect(rect, clip);
        for (LONG yy = r.top; yy < r.bottom; ++yy)
            for (LONG xx = r.left; xx < r.right; ++xx)
                writePixel(d.surface, xx, yy,
                           applyRop3(code, pat, 0, readPixel(d.surface, xx, yy)));
    }
}

BOOL stretch(HDC dst, BlitRect to, HDC src, BlitRect from, DWORD rop) {
    std::shared_ptr<Dc> d = findDc(dst);
    if (!d)
        return FALSE;
    // For codes that read no source, a negative size covers the given corner: x = 10 with w = -3
    // becomes x = 8, w = 3, covering 8 to 10.
    if (!ropUsesSource(rop)) {
        BlitRect n = to;
        if (n.w < 0)
            n.x += n.w + 1, n.w = -n.w;
        if (n.h < 0)
            n.y += n.h + 1, n.h = -n.h;
        patternFill(*d, n.x, n.y, n.w, n.h, rop);
        return TRUE;
    }
    // The source is looked up only here, so a pattern-only code succeeds even with an unknown
    // source handle.
    std::shared_ptr<Dc> s = findDc(src);
    if (!s)
        return FALSE;
    // copy must outlive the blit call, because the PixelSource that sourceOf returns can point
    // into it.
    std::vector<uint8_t> copy;
    blit(*d, to, sourceOf(*s, *d, copy), from, rop);
    return TRUE;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    // BitBlt takes no negative sizes: a zero or negative size draws nothing and returns TRUE only
    // for a known destination.
    if (width <= 0 || height <= 0)
        return findDc(dst) ? TRUE : FALSE;
    return stretch(dst, BlitRect{x, y, width, height}, src, BlitRect{xSrc, ySrc, width, height},
                   rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) {
    // Signed sizes go through unchanged: a negative width or height on either side mirrors the
    // copy.
    return stretch(dst, BlitRect{x, y, width, height}, src,
                   BlitRect{xSrc, ySrc, srcWidth, srcHeight}, rop);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    std::shared_ptr<Dc> d = findDc(dc);
    // PatBlt refuses codes that read a source, rather than painting them without one.
    if (!d || ropUsesSource(rop))
        return FALSE;
    int64_t x0 = x, y0 = y, w = width, h = height;
    // Negative sizes extend to the left or up from the given corner.
    if (w < 0)
        x0 += w, w = -w;
    if (h < 0)
        y0 += h, h = -h;
    patternFill(*d, x0, y0, w, h, rop);
    return TRUE;
}
