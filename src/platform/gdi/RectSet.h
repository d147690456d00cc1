// Sets of pixels as lists of disjoint rectangles (right and bottom exclusive): the contents
// of regions and of a context's clip.
#pragma once

#include <vector>

#include "kernel/WinTypes.h"

namespace gdi {

using RectSet = std::vector<RECT>;

enum class SetOp { And = 1, Or, Xor, Diff };

inline bool rectEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}
RECT intersect(const RECT& a, const RECT& b);
// The set combined by op, disjoint and merged into few rectangles, into out (which may be a
// or b). out's memory is reused: once warm, combining allocates nothing.
void combine(const RectSet& a, const RectSet& b, SetOp op, RectSet& out);
// The part of a inside bounds, into out (which may be a).
void clipTo(const RectSet& a, const RECT& bounds, RectSet& out);
RECT boundsOf(const RectSet& s);
bool contains(const RectSet& s, int x, int y);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int complexity(const RectSet& s);

}  // namespace gdi
