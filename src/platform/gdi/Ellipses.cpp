// Ellipses and arcs. An ellipse in the box left..right-1, top..bottom-1 holds the pixels whose
// centres lie inside it; its outline is the part of that set next to the outside, so the
// shape is symmetric and its outline is drawn once per pixel.
#include <algorithm>
#include <cmath>

#include "DeviceContext.h"
#include "Lines.h"
#include "RectSet.h"

namespace gdi {

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Span {
    int64_t lo = 1;
    int64_t hi = 0;  // inclusive; empty when lo > hi
    bool empty() const { return lo > hi; }
};

struct EllipseBox {
    double l, t, r, b;  // half-open box in pixel-edge coordinates

    Span row(int64_t y) const {
        const double a = (r - l) / 2, bb = (b - t) / 2;
        if (a <= 0 || bb <= 0)
            return {};
        const double cx = (l + r) / 2, cy = (t + b) / 2;
        const double dy = (double(y) + 0.5 - cy) / bb;
        if (dy < -1 || dy > 1)
            return {};
        const double half = a * std::sqrt(1 - dy * dy);
        return Span{int64_t(std::ceil(cx - half - 0.5)), int64_t(std::floor(cx + half - 0.5))};
    }
};

// Pixels of row y of the inner set not next to its outside.
Span interiorRow(const EllipseBox& inner, int64_t y) {
    Span s = inner.row(y), up = inner.row(y - 1), down = inner.row(y + 1);
    if (s.empty() || up.empty() || down.empty())
        return {};
    return Span{std::max({s.lo + 1, up.lo, down.lo}), std::min({s.hi - 1, up.hi, down.hi})};
}

// Visits the outline (outer set minus the inner interior) and the interior of each row
// the clip can show.
template <class Outline, class Inside>
void walkEllipse(const Dc& dc, const EllipseBox& outer, const EllipseBox& inner, Outline&& outline,
                 Inside&& inside) {
    const RECT bounds = clipBounds(dc);
    const int64_t y0 = std::max<int64_t>(bounds.top, int64_t(std::floor(outer.t)));
    const int64_t y1 = std::min<int64_t>(bounds.bottom, int64_t(std::ceil(outer.b)));
    for (int64_t y = y0; y < y1; ++y) {
        Span s = outer.row(y);
        if (s.empty())
            continue;
        Span in = interiorRow(inner, y);
        if (in.empty()) {
            outline(y, s.lo, s.hi);
            continue;
        }
        if (s.lo < in.lo)
            outline(y, s.lo, in.lo - 1);
        if (in.hi < s.hi)
            outline(y, in.hi + 1, s.hi);
        inside(y, in.lo, in.hi);
    }
}

// Draws span lo..hi of row y, clamped to the clip's bounds first.
void drawSpan(const Dc& dc, int64_t y, int64_t lo, int64_t hi, uint32_t px, Rop2 op) {
    const RECT bounds = clipBounds(dc);
    lo = std::max<int64_t>(lo, bounds.left);
    hi = std::min<int64_t>(hi, int64_t(bounds.right) - 1);
    if (lo <= hi)
        fillSpanClipped(dc, int(y), int(lo), int(hi + 1), px, op);
}

struct Boxes {
    EllipseBox outer;
    EllipseBox inner;
};

Boxes boxesFor(int left, int top, int right, int bottom, const Pen& pen) {
    double l = std::min(left, right), r = std::max(left, right);
    double t = std::min(top, bottom), b = std::max(top, bottom);
    const PenReach reach = penReach(pen);
    const int w = reach.width;
    const double before = reach.before, after = reach.after;
    EllipseBox outer{l - before, t - before, r + after, b + after};
    EllipseBox inner{outer.l + (w - 1), outer.t + (w - 1), outer.r - (w - 1), outer.b - (w - 1)};
    return {outer, inner};
}

double angleOf(double x, double y) {
    double a = std::atan2(-y, x);  // y grows downwards on the device
    return a < 0 ? a + 2 * Pi : a;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d)
        return FALSE;
    const Pen& pen = *d->state.pen;
    const Brush& brush = *d->state.brush;
    const Rop2 op = d->state.rop2;
    const uint32_t penPx = colorToPixel(pen.color), brushPx = colorToPixel(brush.color);
    Boxes boxes = boxesFor(left, top, right, bottom, pen);
    const bool drawPen = pen.style != PS_NULL, drawBrush = brush.style != BS_NULL;
    walkEllipse(
        *d, boxes.outer, boxes.inner,
        [&](int64_t y, int64_t lo, int64_t hi) {
            if (drawPen)
                drawSpan(*d, y, lo, hi, penPx, op);
            else if (drawBrush)
                drawSpan(*d, y, lo, hi, brushPx, op);
        },
        [&](int64_t y, int64_t lo, int64_t hi) {
            if (drawBrush)
                drawSpan(*d, y, lo, hi, brushPx, op);
        });
    return TRUE;
}

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d)
        return FALSE;
    const Pen& pen = *d->state.pen;
    if (pen.style == PS_NULL)
        return TRUE;
    Boxes boxes = boxesFor(left, top, right, bottom, pen);
    const double cx = (boxes.outer.l + boxes.outer.r) / 2, cy = (boxes.outer.t + boxes.outer.b) / 2;
    const double sx = xStart - cx, sy = yStart - cy, ex = xEnd - cx, ey = yEnd - cy;
    // Start and end on the same ray: the whole ellipse.
    const bool whole = sx * ey - sy * ex == 0 && sx * ex + sy * ey >= 0;
    const double start = angleOf(sx, sy);
    double sweep = angleOf(ex, ey) - start;
    if (sweep < 0)
        sweep += 2 * Pi;
    const uint32_t px = colorToPixel(pen.color);
    const Rop2 op = d->state.rop2;
    const RECT bounds = clipBounds(*d);
    walkEllipse(
        *d, boxes.outer, boxes.inner,
        [&](int64_t y, int64_t lo, int64_t hi) {
            if (whole) {
                drawSpan(*d, y, lo, hi, px, op);
                return;
            }
            lo = std::max<int64_t>(lo, bounds.left);
            hi = std::min<int64_t>(hi, int64_t(bounds.right) - 1);
            for (int64_t x = lo; x <= hi; ++x) {
                double a = angleOf(double(x) + 0.5 - cx, double(y) + 0.5 - cy) - start;
                if (a < 0)
                    a += 2 * Pi;
                if (a <= sweep)
                    plotClipped(*d, int(x), int(y), px, op);
            }
        },
        [](int64_t, int64_t, int64_t) {});
    return TRUE;
}
