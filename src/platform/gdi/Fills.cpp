// Rectangles and single pixels.
#include <algorithm>

#include "DeviceContext.h"
#include "Lines.h"
#include "RectSet.h"

namespace gdi {

namespace {

// Swaps corners as needed so that left <= right and top <= bottom; the rectangle stays half-open.
RECT normalized(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
}

// Inclusive-corner rectangle to half-open, saturating at the coordinate limit.
RECT inclusive(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // Each side is clamped after the +1, so a right of INT32_MAX gives INT32_MAX instead of
    // overflowing, and that last column is dropped.
    auto c = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    return RECT{c(left), c(top), c(right + 1), c(bottom + 1)};
}

// A frame `thickness` pixels wide inside the inclusive box, as four disjoint bands, so that
// an XOR frame changes each pixel once.
void fillFrame(const Dc& dc, int64_t l, int64_t t, int64_t r, int64_t b, int64_t thickness,
               uint32_t px, Rop2 op) {
    // An inverted box draws nothing.
    if (r < l || b < t)
        return;
    // When the opposite bands would meet or overlap, the box is filled solid: a 10-pixel-wide box
    // with thickness 5 becomes one fill.
    if (2 * thickness >= r - l + 1 || 2 * thickness >= b - t + 1) {
        fillRectClipped(dc, inclusive(l, t, r, b), px, op);
        return;
    }
    // The top and bottom bands span the full width; the side bands cover only the rows between
    // them.
    fillRectClipped(dc, inclusive(l, t, r, t + thickness - 1), px, op);
    fillRectClipped(dc, inclusive(l, b - thickness + 1, r, b), px, op);
    fillRectClipped(dc, inclusive(l, t + thickness, l + thickness - 1, b - thickness), px, op);
    fillRectClipped(dc, inclusive(r - thickness + 1, t + thickness, r, b - thickness), px, op);
}

std::shared_ptr<Brush> brushOrNull(HBRUSH brush) {
    return findBrush(brush);
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// Normalises the box. With a pen, the frame reaches `before` pixels outside the box and `after`
// pixels past its last row and column. The brush fills only what lies inside the frame.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d)
        return FALSE;
    const RECT box = normalized(left, top, right, bottom);
    const Pen& pen = *d->state.pen;
    const Brush& brush = *d->state.brush;
    const Rop2 op = d->state.rop2;
    // Example for the case without an outline: box 0,0,10,10 fills rows and columns 0..8.
    if (pen.style == PS_NULL) {
        // The platform fills one pixel less to the right and bottom without an outline.
        if (brush.style != BS_NULL)
            fillRectClipped(
                *d, inclusive(box.left, box.top, int64_t(box.right) - 2, int64_t(box.bottom) - 2),
                colorToPixel(brush.color), op);
        return TRUE;
    }
    const PenReach reach = penReach(pen);
    const int64_t w = reach.width, before = reach.before, after = reach.after;
    const int64_t l = int64_t(box.left) - before, t = int64_t(box.top) - before;
    const int64_t r = int64_t(box.right) - 1 + after, b = int64_t(box.bottom) - 1 + after;
    // The interior is filled only if the frame leaves room, that is, a size above twice the pen
    // width in both directions. With before and after 0 and w 1, box 0,0,10,10 gets a frame on
    // 0..9 and an interior of 1..8.
    if (brush.style != BS_NULL && r - l + 1 > 2 * w && b - t + 1 > 2 * w)
        fillRectClipped(*d, inclusive(l + w, t + w, r - w, b - w), colorToPixel(brush.color), op);
    fillFrame(*d, l, t, r, b, w, colorToPixel(pen.color), op);
    return TRUE;
}

// The rectangle is used as given, half-open and not normalised. A brush of null style still
// returns 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    std::shared_ptr<Dc> d = findDc(dc);
    std::shared_ptr<Brush> br = brushOrNull(brush);
    if (!d || !rect || !br)
        return 0;
    // FillRect paints with the brush as it is, whatever the raster operation.
    if (br->style != BS_NULL)
        fillRectClipped(*d, *rect, colorToPixel(br->color), Rop2::CopyPen);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    std::shared_ptr<Dc> d = findDc(dc);
    std::shared_ptr<Brush> br = brushOrNull(brush);
    if (!d || !rect || !br)
        return 0;
    // The rectangle's right and bottom are exclusive, so the one-pixel frame sits on its inner
    // edge.
    if (br->style != BS_NULL && !rectEmpty(*rect))
        fillFrame(*d, rect->left, rect->top, int64_t(rect->right) - 1, int64_t(rect->bottom) - 1, 1,
                  colorToPixel(br->color), Rop2::CopyPen);
    return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d || !rect)
        return FALSE;
    // Inverts each pixel of rect within the clip with Rop2::Not; no pen or brush is involved.
    fillRectClipped(*d, *rect, 0, Rop2::Not);
    return TRUE;
}

// Writes straight to the surface, without the raster operation, and returns the colour read back,
// which can differ from the one asked for after conversion. Returns CLR_INVALID for an unknown
// context or a clipped point.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d || !d->visible(x, y))
        return CLR_INVALID;
    writePixel(d->surface, x, y, colorToPixel(color));
    return pixelToColor(readPixel(d->surface, x, y));
}

BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) {
    return SetPixel(dc, x, y, color) != CLR_INVALID ? TRUE : FALSE;
}

// CLR_INVALID marks points outside the clip as well as unknown contexts.
COLORREF GetPixel(HDC dc, int x, int y) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d || !d->visible(x, y))
        return CLR_INVALID;
    return pixelToColor(readPixel(d->surface, x, y));
}
