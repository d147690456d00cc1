// Regions and the clip of a context.
#include <algorithm>

#include "DeviceContext.h"
#include "RectSet.h"

using namespace gdi;

namespace {

// Sets out to the rectangle, reusing its memory.
void setRect(RectSet& out, int left, int top, int right, int bottom) {
    // The platform orders the corners of a region rectangle.
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right),
           std::max(top, bottom)};
    out.clear();
    if (!rectEmpty(r))
        out.push_back(r);
}

SetOp setOp(int mode) {
    return SetOp(mode);
}

}  // namespace

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto rgn = std::make_shared<Region>();
    setRect(rgn->rects, left, top, right, bottom);
    return static_cast<HRGN>(registerObject(std::move(rgn)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) {
    std::shared_ptr<Region> r = findRegion(rgn);
    if (!r)
        return FALSE;
    setRect(r->rects, left, top, right, bottom);
    return TRUE;
}

int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode) {
    std::shared_ptr<Region> d = findRegion(dst);
    std::shared_ptr<Region> a = findRegion(src1);
    if (!d || !a || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    if (mode == RGN_COPY) {
        d->rects = a->rects;
        return complexity(d->rects);
    }
    std::shared_ptr<Region> b = findRegion(src2);
    if (!b)
        return ERROR;
    combine(a->rects, b->rects, setOp(mode), d->rects);
    return complexity(d->rects);
}

int GetRgnBox(HRGN rgn, LPRECT rect) {
    std::shared_ptr<Region> r = findRegion(rgn);
    if (!r || !rect)
        return ERROR;
    *rect = boundsOf(r->rects);
    return complexity(r->rects);
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
    std::shared_ptr<Region> r = findRegion(rgn);
    return r && contains(r->rects, x, y) ? TRUE : FALSE;
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    std::shared_ptr<Region> r = findRegion(rgn);
    if (!r)
        return ERROR;
    for (RECT& rc : r->rects) {
        // Saturate rather than wrap: a region pushed off the coordinate space stays empty there.
        auto move = [](LONG v, int d) {
            int64_t s = int64_t(v) + d;
            return LONG(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX));
        };
        rc = RECT{move(rc.left, dx), move(rc.top, dy), move(rc.right, dx), move(rc.bottom, dy)};
    }
    clipTo(r->rects, RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, r->rects);
    return complexity(r->rects);
}

int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    DcState& s = d->state;
    if (!rgn) {
        if (mode != RGN_COPY)
            return ERROR;
        s.clipRegion.reset();
    } else {
        std::shared_ptr<Region> r = findRegion(rgn);
        if (!r)
            return ERROR;
        if (mode == RGN_COPY) {
            s.clipRegion = r->rects;
        } else if (s.clipRegion) {
            combine(*s.clipRegion, r->rects, setOp(mode), *s.clipRegion);
        } else {
            // Without a clip the whole surface is the current clip.
            combine(d->clip, r->rects, setOp(mode), s.clipRegion.emplace());
        }
    }
    d->updateClip();
    return complexity(d->clip);
}

int SelectClipRgn(HDC dc, HRGN rgn) {
    return ExtSelectClipRgn(dc, rgn, RGN_COPY);
}

int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
    HRGN rgn = CreateRectRgn(left, top, right, bottom);
    int result = ExtSelectClipRgn(dc, rgn, RGN_AND);
    DeleteObject(rgn);
    return result;
}

int GetClipBox(HDC dc, LPRECT rect) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d || !rect)
        return ERROR;
    *rect = clipBounds(*d);
    return complexity(d->clip);
}
