#include "Lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "RectSet.h"

namespace gdi {

namespace {

struct DashPattern {
    int runs[6];  // on, off, on, off, ...
    int count;
};

// Lengths in pixels of the styled one-pixel pens.
const DashPattern* patternFor(int style) {
    static const DashPattern dash{{18, 6}, 2};
    static const DashPattern dot{{3, 3}, 2};
    static const DashPattern dashDot{{9, 6, 3, 6}, 4};
    static const DashPattern dashDotDot{{9, 3, 3, 3, 3, 3}, 6};
    switch (style) {
    case PS_DASH: return &dash;
    case PS_DOT: return &dot;
    case PS_DASHDOT: return &dashDot;
    case PS_DASHDOTDOT: return &dashDotDot;
    default: return nullptr;
    }
}

bool patternOn(const DashPattern& p, int64_t step) {
    int period = 0;
    for (int i = 0; i < p.count; ++i)
        period += p.runs[i];
    int64_t pos = step % period;
    for (int i = 0; i < p.count; ++i) {
        if (pos < p.runs[i])
            return i % 2 == 0;
        pos -= p.runs[i];
    }
    return false;
}

// Steps i of a line from `from` with direction dir (+1 or -1) along one axis whose
// coordinate stays inside [lo, hi).
void restrictSteps(int64_t from, int dir, int64_t lo, int64_t hi, int64_t& first, int64_t& end) {
    int64_t a = dir > 0 ? lo - from : from - hi + 1;
    int64_t b = dir > 0 ? hi - from : from - lo + 1;
    first = std::max(first, a);
    end = std::min(end, b);
}

}  // namespace

void drawThinLine(const Dc& dc, POINT a, POINT b, const Pen& pen) {
    const int64_t dx = int64_t(b.x) - a.x;
    const int64_t dy = int64_t(b.y) - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t dMajor = xMajor ? std::llabs(dx) : std::llabs(dy);
    const int64_t dMinor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const RECT bounds = clipBounds(dc);
    if (dMajor == 0 || rectEmpty(bounds))
        return;
    const int sx = dx < 0 ? -1 : 1;
    const int sy = dy < 0 ? -1 : 1;

    // Only the steps whose major coordinate lies inside the clip are walked.
    int64_t first = 0, end = dMajor;
    if (xMajor)
        restrictSteps(a.x, sx, bounds.left, bounds.right, first, end);
    else
        restrictSteps(a.y, sy, bounds.top, bounds.bottom, first, end);

    const uint32_t penPx = colorToPixel(pen.color);
    const uint32_t bkPx = colorToPixel(dc.state.bkColor);
    const DashPattern* pattern = patternFor(pen.style);
    const bool drawGaps = dc.state.bkMode == OPAQUE;
    if (dMinor == 0 && !pattern) {
        // A solid axis-parallel line (frames, grids): spans cut by each clip rectangle, no
        // per-pixel clip test. The rectangles are disjoint, so each pixel is combined once.
        const Rop2 op = dc.state.rop2;
        if (xMajor) {
            const int64_t lo = sx > 0 ? a.x + first : a.x - end + 1;
            const int64_t hi = sx > 0 ? a.x + end : a.x - first + 1;
            if (lo < hi)
                fillSpanClipped(dc, a.y, int(lo), int(hi), penPx, op);
            return;
        }
        const int64_t lo = sy > 0 ? a.y + first : a.y - end + 1;
        const int64_t hi = sy > 0 ? a.y + end : a.y - first + 1;
        for (const RECT& r : dc.clip) {
            if (a.x < r.left || a.x >= r.right)
                continue;
            for (int64_t y = std::max<int64_t>(lo, r.top); y < std::min<int64_t>(hi, r.bottom); ++y)
                writePixel(dc.surface, a.x, int(y),
                           applyRop2(op, readPixel(dc.surface, a.x, int(y)), penPx));
        }
        return;
    }
    // With a one-rectangle clip the bounds test above is the whole clip.
    const bool oneRect = dc.clip.size() == 1;
    // The minor offset rounds i * dMinor / dMajor to the nearest integer, halves away from
    // the start: minor = (2 i dMinor + dMajor) / (2 dMajor), kept as quotient and remainder
    // and stepped without a division (dMinor <= dMajor, so it moves by at most one).
    // The remainder stays below the denominator (at most 2^34): only the start may need
    // 128 bits, when the clip skips far into a very long line.
    const int64_t denominator = 2 * dMajor;
    int64_t minor, remainder;
    if (first < (int64_t(1) << 28) && dMinor < (int64_t(1) << 33)) {
        const int64_t numerator = 2 * first * dMinor + dMajor;
        minor = numerator / denominator;
        remainder = numerator % denominator;
    } else {
        const __int128 numerator = __int128(2) * first * dMinor + dMajor;
        minor = int64_t(numerator / denominator);
        remainder = int64_t(numerator % denominator);
    }
    for (int64_t i = first; i < end; ++i) {
        if (i != first) {
            remainder += 2 * dMinor;
            if (remainder >= denominator) {
                remainder -= denominator;
                ++minor;
            }
        }
        int64_t x = xMajor ? a.x + sx * i : a.x + sx * minor;
        int64_t y = xMajor ? a.y + sy * minor : a.y + sy * i;
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom)
            continue;
        bool on = !pattern || patternOn(*pattern, i);
        if (!on && !drawGaps)
            continue;
        if (!oneRect) {
            plotClipped(dc, int(x), int(y), on ? penPx : bkPx, dc.state.rop2);
        } else if (dc.state.rop2 == Rop2::CopyPen) {
            writePixel(dc.surface, int(x), int(y), on ? penPx : bkPx);
        } else {
            writePixel(
                dc.surface, int(x), int(y),
                applyRop2(dc.state.rop2, readPixel(dc.surface, int(x), int(y)), on ? penPx : bkPx));
        }
    }
}

namespace {

struct Interval {
    double lo = -INFINITY;
    double hi = INFINITY;
    bool empty() const { return lo > hi; }
    // Keeps the x with lo <= k * x + c <= hi.
    void constrain(double k, double c, double lo2, double hi2) {
        if (k == 0) {
            if (c < lo2 || c > hi2)
                lo = INFINITY, hi = -INFINITY;
            return;
        }
        double x1 = (lo2 - c) / k, x2 = (hi2 - c) / k;
        if (x1 > x2)
            std::swap(x1, x2);
        lo = std::max(lo, x1);
        hi = std::min(hi, x2);
    }
};

Interval discRow(double cx, double cy, double r, double y) {
    double h = r * r - (y - cy) * (y - cy);
    if (h < 0)
        return Interval{INFINITY, -INFINITY};
    double w = std::sqrt(h);
    return Interval{cx - w, cx + w};
}

}  // namespace

void drawWideLine(const Dc& dc, POINT a, POINT b, const Pen& pen) {
    const RECT bounds = clipBounds(dc);
    if (rectEmpty(bounds) || (a.x == b.x && a.y == b.y))
        return;
    const double r = pen.width / 2.0 + 1e-9;
    // An even width has no centre pixel: its extra row and column go up and left.
    const double shift = pen.width % 2 == 0 ? -0.5 : 0.0;
    const double ax = a.x + shift, ay = a.y + shift, bx = b.x + shift, by = b.y + shift;
    const double dx = bx - ax, dy = by - ay;
    const double len = std::sqrt(dx * dx + dy * dy);
    const double top = std::max<double>(bounds.top, std::ceil(std::min(ay, by) - r));
    const double bottom = std::min<double>(bounds.bottom - 1, std::floor(std::max(ay, by) + r));
    const uint32_t px = colorToPixel(pen.color);
    for (double y = top; y <= bottom; ++y) {
        Interval band;
        // Along the segment: 0 <= (P - A).D <= |D|^2; across it: |(P - A) x D| <= r |D|.
        band.constrain(dx, -ax * dx + (y - ay) * dy, 0, len * len);
        band.constrain(dy, -ax * dy - (y - ay) * dx, -r * len, r * len);
        Interval span{INFINITY, -INFINITY};
        for (const Interval& part : {band, discRow(ax, ay, r, y), discRow(bx, by, r, y)}) {
            if (part.empty())
                continue;
            span.lo = std::min(span.lo, part.lo);
            span.hi = std::max(span.hi, part.hi);
        }
        if (span.empty())
            continue;
        double x0 = std::max<double>(bounds.left, std::ceil(span.lo));
        double x1 = std::min<double>(bounds.right, std::floor(span.hi) + 1);
        if (x0 < x1)
            fillSpanClipped(dc, int(y), int(x0), int(x1), px, dc.state.rop2);
    }
}

PenReach penReach(const Pen& pen) {
    const int w = std::max(pen.width, 1);
    if (pen.style == PS_INSIDEFRAME)
        return PenReach{w, 0, 0};
    return PenReach{w, (w - 1) / 2, w - 1 - (w - 1) / 2};
}

void strokeLine(const Dc& dc, POINT a, POINT b) {
    const Pen& pen = *dc.state.pen;
    if (pen.style == PS_NULL)
        return;
    if (pen.width > 1)
        drawWideLine(dc, a, b, pen);
    else
        drawThinLine(dc, a, b, pen);
}

}  // namespace gdi

using namespace gdi;

BOOL LineTo(HDC dc, int x, int y) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d)
        return FALSE;
    strokeLine(*d, d->state.pos, POINT{x, y});
    d->state.pos = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d || !points || count < 2)
        return FALSE;
    for (int i = 0; i + 1 < count; ++i)
        strokeLine(*d, points[i], points[i + 1]);
    return TRUE;
}
