#include "RectSet.h"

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

void edges(const RectSet& a, const RectSet& b, bool horizontal, std::vector<LONG>& e) {
    e.clear();
    for (const RectSet* s : {&a, &b})
        for (const RECT& r : *s) {
            e.push_back(horizontal ? r.left : r.top);
            e.push_back(horizontal ? r.right : r.bottom);
        }
    std::sort(e.begin(), e.end());
    e.erase(std::unique(e.begin(), e.end()), e.end());
}

// Working memory of combine, kept per thread: painting combines regions several times a
// frame.
struct CombineScratch {
    std::vector<LONG> xs, ys;
    RectSet runs, result;
    std::vector<size_t> previousBand;  // indices into result of the band above
};
thread_local CombineScratch t_scratch;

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
void combine(const RectSet& a, const RectSet& b, SetOp op, RectSet& out) {
    if (op == SetOp::And && a.size() == 1 && b.size() == 1) {
        const RECT r = intersect(a[0], b[0]);
        out.clear();
        if (!rectEmpty(r))
            out.push_back(r);
        return;
    }
    CombineScratch& w = t_scratch;
    edges(a, b, true, w.xs);
    edges(a, b, false, w.ys);
    const std::vector<LONG>& xs = w.xs;
    const std::vector<LONG>& ys = w.ys;
    RectSet& result = w.result;
    RectSet& runs = w.runs;
    std::vector<size_t>& previousBand = w.previousBand;
    result.clear();
    previousBand.clear();
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        runs.clear();
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            if (!apply(op, contains(a, xs[i], ys[j]), contains(b, xs[i], ys[j])))
                continue;
            if (!runs.empty() && runs.back().right == xs[i])
                runs.back().right = xs[i + 1];
            else
                runs.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
        }
        bool same = !previousBand.empty() && previousBand.size() == runs.size() &&
                    result[previousBand[0]].bottom == ys[j];
        for (size_t k = 0; same && k < runs.size(); ++k)
            same = result[previousBand[k]].left == runs[k].left &&
                   result[previousBand[k]].right == runs[k].right;
        if (same) {
            for (size_t k : previousBand)
                result[k].bottom = ys[j + 1];
            continue;
        }
        previousBand.clear();
        for (const RECT& r : runs) {
            previousBand.push_back(result.size());
            result.push_back(r);
        }
    }
    out.assign(result.begin(), result.end());
}

void clipTo(const RectSet& a, const RECT& bounds, RectSet& out) {
    // In place: each kept rectangle moves down to the next free slot.
    if (&out != &a)
        out.assign(a.begin(), a.end());
    size_t kept = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const RECT r = intersect(out[i], bounds);
        if (!rectEmpty(r))
            out[kept++] = r;
    }
    out.resize(kept);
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
