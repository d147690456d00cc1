#include "FocusAreas.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "RovUtil/RovUtil.h"

RECT ClipArea(const AREA& a, int width, int height) {
    RECT r;
    r.left = std::max(a.x, 0);
    r.top = std::max(a.y, 0);
    r.right =
        static_cast<LONG>(std::clamp<int64_t>(int64_t{a.x} + a.width - 1, INT_MIN, width - 1));
    r.bottom =
        static_cast<LONG>(std::clamp<int64_t>(int64_t{a.y} + a.height - 1, INT_MIN, height - 1));
    return r;
}

int DfsNormalizeValue(const RECT& r, int coefficient) {
    // Formed in 64 bits: a 4096 x 2160 area already leaves the 32-bit range before the shift.
    // The height term is bottom - top, the rows the focus library visits.
    const int64_t n = ((int64_t{r.right} - r.left + 1) * (int64_t{r.bottom} - r.top) * 255) >> 1;
    double d = static_cast<double>(n);
    if (coefficient > 0)
        d = d / coefficient;
    d = std::clamp(d, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX));
    return RovUtilRound(d);
}
