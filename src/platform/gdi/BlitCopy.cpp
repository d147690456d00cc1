// The copy routine behind BitBlt, StretchBlt, SetDIBitsToDevice and StretchDIBits: the
// column map is computed once per call, then each destination row is filled from one source
// row without divisions.
#include <algorithm>
#include <vector>

#include "ColumnMap.h"
#include "RectSet.h"
#include "RowOps.h"

namespace gdi {

namespace {

constexpr uint8_t SrcCopyCode = 0xCC;

struct Axis {
    int64_t dstStart;  // first destination coordinate
    int64_t dstCount;
    int64_t srcStart;  // source coordinate of destination index 0 before mirroring
    int64_t srcCount;
    bool mirror;

    static Axis make(int64_t d, int64_t dn, int64_t s, int64_t sn) {
        Axis a;
        a.dstStart = dn < 0 ? d + dn + 1 : d;
        a.dstCount = dn < 0 ? -dn : dn;
        a.srcStart = sn < 0 ? s + sn + 1 : s;
        a.srcCount = sn < 0 ? -sn : sn;
        a.mirror = (dn < 0) != (sn < 0);
        return a;
    }

    // The source coordinate of destination coordinate v (inside the destination range): the
    // source pixel whose span holds the destination pixel's centre.
    int64_t source(int64_t v) const {
        const int64_t i = v - dstStart;
        int64_t j;
        if (dstCount == srcCount)
            j = i;
        else if (dstCount < (int64_t(1) << 31) && srcCount < (int64_t(1) << 31))
            j = ((2 * i + 1) * srcCount) / (2 * dstCount);  // fits in 64 bits
        else
            j = int64_t((__int128(2 * i + 1) * srcCount) / (__int128(2) * dstCount));
        return srcStart + (mirror ? srcCount - 1 - j : j);
    }
};

// The destination coordinates [lo, hi) inside bounds whose source lies inside the source.
bool visibleRange(const Axis& a, int64_t boundLo, int64_t boundHi, int64_t srcLimit, int64_t& lo,
                  int64_t& hi) {
    lo = std::max(a.dstStart, boundLo);
    hi = std::min(a.dstStart + a.dstCount, boundHi);
    // The mapping is monotonic: trim the ends whose source falls outside.
    auto inside = [&](int64_t v) {
        int64_t s = a.source(v);
        return s >= 0 && s < srcLimit;
    };
    while (lo < hi && !inside(lo))
        ++lo;
    while (hi > lo && !inside(hi - 1))
        --hi;
    return lo < hi;
}

// Everything a column map depends on.
struct MapKey {
    SourceFormat format;
    ptrdiff_t stride;
    int64_t dstStart, dstCount, srcStart, srcCount;
    bool mirror;
    int64_t x0, x1;
    bool operator==(const MapKey&) const = default;
};

struct CachedMap {
    bool valid = false;
    MapKey key{};
    ColumnMap map;
};

// A paint repeats the same few stretched or converting blits every frame (the live picture,
// the zoom): each thread keeps its last maps rather than build them again.
constexpr int CachedMaps = 4;
thread_local CachedMap t_maps[CachedMaps];
thread_local int t_nextMap = 0;

// The map of destination columns [x0, x1). The reference stays valid until this thread's
// next call.
const ColumnMap& columnMapFor(const PixelSource& src, const Axis& ax, int64_t x0, int64_t x1) {
    const MapKey key{src.format,  src.stride, ax.dstStart, ax.dstCount, ax.srcStart,
                     ax.srcCount, ax.mirror,  x0,          x1};
    for (const CachedMap& cached : t_maps)
        if (cached.valid && cached.key == key)
            return cached.map;
    std::vector<int64_t> columns(static_cast<size_t>(x1 - x0));
    for (int64_t k = 0; k < x1 - x0; ++k)
        columns[size_t(k)] = ax.source(x0 + k);
    CachedMap& slot = t_maps[t_nextMap];
    t_nextMap = (t_nextMap + 1) % CachedMaps;
    slot.valid = false;
    slot.map = buildColumnMap(src, columns);
    slot.key = key;
    slot.valid = true;
    return slot.map;
}

}  // namespace

PixelSource surfaceSource(const Surface& s) {
    PixelSource src;
    src.top = s.top;
    src.stride = s.stride;
    src.width = s.empty() ? 0 : s.width;
    src.height = s.empty() ? 0 : s.height;
    src.format = s.format == PixelFormat::Bgr24 ? SourceFormat::Bgr24 : SourceFormat::Xrgb32;
    return src;
}

void blit(const Dc& dst, BlitRect to, const PixelSource& src, BlitRect from, DWORD rop) {
    if (to.w == 0 || to.h == 0 || from.w == 0 || from.h == 0 || !src.top || src.width <= 0 ||
        src.height <= 0)
        return;
    const RECT bounds = clipBounds(dst);
    if (rectEmpty(bounds))
        return;
    const Axis ax = Axis::make(to.x, to.w, from.x, from.w);
    const Axis ay = Axis::make(to.y, to.h, from.y, from.h);
    int64_t x0, x1, y0, y1;
    if (!visibleRange(ax, bounds.left, bounds.right, src.width, x0, x1) ||
        !visibleRange(ay, bounds.top, bounds.bottom, src.height, y0, y1))
        return;

    const uint8_t code = uint8_t(rop >> 16);
    const bool direct = code == SrcCopyCode && dst.surface.format == PixelFormat::Xrgb32;
    // Calls span(lo, hi) for each part of destination row y inside the clip.
    auto forEachSpan = [&](int64_t y, auto&& span) {
        for (const RECT& c : dst.clip) {
            if (y < c.top || y >= c.bottom)
                continue;
            const int64_t lo = std::max<int64_t>(x0, c.left), hi = std::min<int64_t>(x1, c.right);
            if (lo < hi)
                span(lo, hi);
        }
    };

    // A 1:1 copy between 32-bit pixels needs no column map: each row is one masked copy.
    if (direct && src.format == SourceFormat::Xrgb32 && ax.dstCount == ax.srcCount && !ax.mirror &&
        ay.dstCount == ay.srcCount) {
        for (int64_t y = y0; y < y1; ++y) {
            const auto* srcRow =
                reinterpret_cast<const uint32_t*>(src.top + ptrdiff_t(ay.source(y)) * src.stride);
            forEachSpan(y, [&](int64_t lo, int64_t hi) {
                uint32_t* out = reinterpret_cast<uint32_t*>(dst.surface.row(int(y))) + lo;
                // The unused byte reads as 0, as gathered pixels do.
                copyPixels32(out, srcRow + ax.source(lo), size_t(hi - lo));
            });
        }
        return;
    }

    const int n = int(x1 - x0);
    const ColumnMap& map = columnMapFor(src, ax, x0, x1);

    const uint32_t pattern = colorToPixel(dst.state.brush->color);
    std::vector<uint32_t> row(direct ? 0 : static_cast<size_t>(n));
    auto sourceRow = [&](int64_t y) { return src.top + ptrdiff_t(ay.source(y)) * src.stride; };
    const uint8_t* nextRow = sourceRow(y0);
    for (int64_t y = y0; y < y1; ++y) {
        const uint8_t* srcRow = nextRow;
        nextRow = y + 1 < y1 ? sourceRow(y + 1) : nullptr;
        forEachSpan(y, [&](int64_t lo, int64_t hi) {
            const int k = int(lo - x0), count = int(hi - lo);
            if (direct) {
                uint32_t* out = reinterpret_cast<uint32_t*>(dst.surface.row(int(y))) + lo;
                gatherRow(src, map, srcRow, k, count, out, nextRow);
                return;
            }
            gatherRow(src, map, srcRow, k, count, row.data());
            if (code != SrcCopyCode)
                for (int i = 0; i < count; ++i)
                    row[size_t(i)] = applyRop3(code, pattern, row[size_t(i)],
                                               readPixel(dst.surface, int(lo) + i, int(y)));
            writeRow(dst.surface, int(lo), int(y), row.data(), count);
        });
    }
}

}  // namespace gdi
