// Update-region arithmetic (see UpdateRegion.h).
#include "UpdateRegion.h"

#include <algorithm>

namespace user {

namespace {

bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// The parts of r outside cut (up to four rectangles).
void subtract(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
    RECT i{std::max(r.left, cut.left), std::max(r.top, cut.top), std::min(r.right, cut.right),
           std::min(r.bottom, cut.bottom)};
    if (isEmptyRect(i)) {
        out.push_back(r);
        return;
    }
    if (r.top < i.top)
        out.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom)
        out.push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left)
        out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right)
        out.push_back({i.right, i.top, r.right, i.bottom});
}

}  // namespace

bool isEmptyRect(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

void addToRegion(std::vector<RECT>& rects, const RECT& r) {
    if (isEmptyRect(r))
        return;
    for (const RECT& e : rects)
        if (contains(e, r))
            return;
    std::erase_if(rects, [&](const RECT& e) { return contains(r, e); });
    rects.push_back(r);
    // A long list costs more to clip against than the extra pixels of its bounding box.
    if (rects.size() > 16) {
        RECT box = rects[0];
        for (const RECT& e : rects)
            box = {std::min(box.left, e.left), std::min(box.top, e.top),
                   std::max(box.right, e.right), std::max(box.bottom, e.bottom)};
        rects.assign(1, box);
    }
}

void subtractFromUpdate(PendingUpdate& update, const RECT& cut) {
    std::vector<RECT> left;
    for (const RECT& r : update.rects)
        subtract(r, cut, left);
    update.rects = std::move(left);
    if (update.rects.empty())
        update.erase = false;
}

RECT clipToWindow(const RECT& b, bool self, const RECT* rect) {
    // bounds is the window in its dialog; a dialog's own bounds are its client area.
    RECT r = self ? RECT{0, 0, b.right - b.left, b.bottom - b.top} : b;
    if (!rect)
        return r;
    RECT given = *rect;
    if (!self)
        given = {given.left + b.left, given.top + b.top, given.right + b.left,
                 given.bottom + b.top};
    return {std::max(r.left, given.left), std::max(r.top, given.top),
            std::min(r.right, given.right), std::min(r.bottom, given.bottom)};
}

}  // namespace user
