#include "gdi/RectSet.h"

#include <algorithm>

#include "gdi/WinGdi.h"

namespace gdi {

RECT intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (rectEmpty(r))
        r = RECT{0, 0, 0, 0};
    return r;
}

bool contains(const RectSet& s, int x, int y) {
    for (const RECT& r : s)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

namespace {

std::vector<LONG> edges(const RectSet& a, const RectSet& b, bool horizontal) {
    std::vector<LONG> e;
    for (const RectSet* s : {&a, &b})
        for (const RECT& r : *s) {
            e.push_back(horizontal ? r.left : r.top);
            e.push_back(horizontal ? r.right : r.bottom);
        }
    std::sort(e.begin(), e.end());
    e.erase(std::unique(e.begin(), e.end()), e.end());
    return e;
}

bool apply(SetOp op, bool a, bool b) {
    switch (op) {
    case SetOp::And: return a && b;
    case SetOp::Or: return a || b;
    case SetOp::Xor: return a != b;
    case SetOp::Diff: return a && !b;
    }
    return false;
}

}  // namespace

// Splits the plane along every edge of both sets, decides each cell, then merges cells into
// runs per band and identical runs of touching bands into one rectangle.
RectSet combine(const RectSet& a, const RectSet& b, SetOp op) {
    const std::vector<LONG> xs = edges(a, b, true);
    const std::vector<LONG> ys = edges(a, b, false);
    RectSet out;
    std::vector<size_t> previousBand;  // indices into out of the band above
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        std::vector<RECT> runs;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            if (!apply(op, contains(a, xs[i], ys[j]), contains(b, xs[i], ys[j])))
                continue;
            if (!runs.empty() && runs.back().right == xs[i])
                runs.back().right = xs[i + 1];
            else
                runs.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
        }
        bool same = !previousBand.empty() && previousBand.size() == runs.size() &&
                    out[previousBand[0]].bottom == ys[j];
        for (size_t k = 0; same && k < runs.size(); ++k)
            same = out[previousBand[k]].left == runs[k].left &&
                   out[previousBand[k]].right == runs[k].right;
        if (same) {
            for (size_t k : previousBand)
                out[k].bottom = ys[j + 1];
            continue;
        }
        previousBand.clear();
        for (const RECT& r : runs) {
            previousBand.push_back(out.size());
            out.push_back(r);
        }
    }
    return out;
}

RectSet clipTo(const RectSet& a, const RECT& bounds) {
    RectSet out;
    for (const RECT& r : a) {
        RECT i = intersect(r, bounds);
        if (!rectEmpty(i))
            out.push_back(i);
    }
    return out;
}

RECT boundsOf(const RectSet& s) {
    if (s.empty())
        return RECT{0, 0, 0, 0};
    RECT b = s[0];
    for (const RECT& r : s) {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return b;
}

int complexity(const RectSet& s) {
    if (s.empty())
        return NULLREGION;
    return s.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace gdi
