/*
 * Turns a blit's destination columns into source byte offsets once, then reads each row through
 * them, converting every source format to 0x00RRGGBB. buildColumnMap always fills one offset per
 * column; for Bgr24 sources, when hasVectorGather reports the permutation path, it also packs the
 * leading columns into groups of up to sixteen that fit one 128-byte window. The groups cover only
 * a prefix of the columns, groupedColumns long. gatherRow therefore uses them only for a span that
 * starts at column 0 and reaches past that prefix, and reads every other column with the scalar
 * gather.
 */
#include "ColumnMap.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace gdi {

namespace {

// Pal1 and Pal4 offsets stay pixel indices, which gather turns into bit and nibble positions; Pal8
// is one byte per pixel, Masks32 and Xrgb32 four.
int64_t bytesPerPixelShift(SourceFormat f, int64_t x) {
    switch (f) {
    case SourceFormat::Pal1:
    case SourceFormat::Pal4: return x;  // bits are picked out per pixel
    case SourceFormat::Pal8: return x;
    case SourceFormat::Masks16: return x * 2;
    case SourceFormat::Bgr24: return x * 3;
    default: return x * 4;
    }
}

// Reads four bytes, so a byte must follow the pixel inside the row. memcpy makes the unaligned
// load well defined.
inline uint32_t load24(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v & 0xFFFFFFu;
}

// Scales the field under mask to 8 bits. A 5-bit field at bit 10 (mask 0x7C00) maps 31 to 255 and
// 16 to 131; a field of 8 or more bits keeps its top 8; a zero mask gives 0.
uint32_t expandMask(uint32_t v, uint32_t mask) {
    if (!mask)
        return 0;
    v = (v & mask) >> std::countr_zero(mask);
    int bits = std::popcount(mask);
    if (bits >= 8)
        return v >> (bits - 8);
    return v * 255u / ((1u << bits) - 1u);
}

uint32_t fromMasks(const PixelSource& s, uint32_t v) {
    // masks[0], masks[1] and masks[2] become red, green and blue of the 0x00RRGGBB result.
    return (expandMask(v, s.masks[0]) << 16) | (expandMask(v, s.masks[1]) << 8) |
           expandMask(v, s.masks[2]);
}

template <class Word>
void gatherMasked(const PixelSource& s, const uint8_t* row, const int32_t* off, int n,
                  uint32_t* out) {
    for (int k = 0; k < n; ++k) {
        Word v;
        std::memcpy(&v, row + off[k], sizeof v);
        out[k] = fromMasks(s, v);
    }
}

// Reads n source pixels of one row at the mapped offsets into out as 0x00RRGGBB.
void gather(const PixelSource& s, const uint8_t* row, const int32_t* off, int n, uint32_t* out) {
    switch (s.format) {
    case SourceFormat::Xrgb32:
        for (int k = 0; k < n; ++k) {
            uint32_t v;
            std::memcpy(&v, row + off[k], 4);
            // The unused top byte is dropped.
            out[k] = v & 0xFFFFFFu;
        }
        break;
    case SourceFormat::Bgr24: {
        // One 4-byte load per pixel where the row (its padding included) has a byte after
        // the pixel: everywhere but at the row's last pixel, which the map reaches only at
        // one of its ends.
        const int32_t limit = int32_t((s.stride < 0 ? -s.stride : s.stride) - 4);
        int first = 0, end = n;
        while (first < end && off[first] > limit)
            ++first;
        while (end > first && off[end - 1] > limit)
            --end;
        auto byBytes = [&](int k) {
            const uint8_t* p = row + off[k];
            out[k] = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        };
        for (int k = 0; k < first; ++k)
            byBytes(k);
        for (int k = end; k < n; ++k)
            byBytes(k);
        int k = first;
        // Unrolled by four; the loop after it reads what is left of the middle.
        for (; k + 4 <= end; k += 4) {
            out[k] = load24(row + off[k]);
            out[k + 1] = load24(row + off[k + 1]);
            out[k + 2] = load24(row + off[k + 2]);
            out[k + 3] = load24(row + off[k + 3]);
        }
        for (; k < end; ++k)
            out[k] = load24(row + off[k]);
        break;
    }
    case SourceFormat::Pal8:
        for (int k = 0; k < n; ++k)
            out[k] = s.palette[row[off[k]]];
        break;
    case SourceFormat::Pal4:
        for (int k = 0; k < n; ++k) {
            uint8_t b = row[off[k] >> 1];
            // Two pixels per byte, the even pixel in the high nibble.
            out[k] = s.palette[(off[k] & 1) ? (b & 15) : (b >> 4)];
        }
        break;
    case SourceFormat::Pal1:
        for (int k = 0; k < n; ++k)
            out[k] = s.palette[(row[off[k] >> 3] >> (7 - (off[k] & 7))) & 1];
        break;
    case SourceFormat::Masks16: gatherMasked<uint16_t>(s, row, off, n, out); break;
    case SourceFormat::Masks32: gatherMasked<uint32_t>(s, row, off, n, out); break;
    }
}

// Sixteen columns of four index bytes fill index[64]; the 128-byte window is two 64-bit load
// masks.
constexpr int GroupColumns = 16;
constexpr int WindowBytes = 128;
constexpr int MinGroup = 8;

uint64_t lowBits(int64_t n) {
    // lowBits(n) has the n low bits set, clamped to 0 and 64: a span of 70 gives maskLow all ones
    // and maskHigh 0x3F.
    return n >= 64 ? ~uint64_t(0) : n <= 0 ? 0 : (uint64_t(1) << n) - 1;
}

}  // namespace

ColumnMap buildColumnMap(const PixelSource& src, const std::vector<int64_t>& columns) {
    ColumnMap map;
    map.offsets.resize(columns.size());
    for (size_t k = 0; k < columns.size(); ++k)
        map.offsets[k] = int32_t(bytesPerPixelShift(src.format, columns[k]));
    // Other formats, and processors without the permutation path, get offsets only, with
    // groupedColumns left at 0.
    if (src.format != SourceFormat::Bgr24 || !hasVectorGather())
        return map;
    // Greedy groups of the columns that fit one window; a group of fewer than MinGroup
    // columns (a source shrunk more than about ten times) is not worth it.
    const int n = int(columns.size());
    int k = 0;
    while (k < n) {
        const int32_t* off = map.offsets.data() + k;
        int32_t lo = off[0], hi = off[0];
        int count = 0;
        while (count < GroupColumns && k + count < n) {
            // Each column needs its three bytes from its offset, so the window runs from lo to hi
            // + 3. min and max also handle mirrored maps, whose offsets fall.
            int32_t l = std::min(lo, off[count]), h = std::max(hi, off[count]);
            if (int64_t(h) + 3 - l > WindowBytes)
                break;
            lo = l, hi = h;
            ++count;
        }
        if (count < MinGroup)
            break;
        const int64_t span = int64_t(hi) + 3 - lo;
        ColumnGroup group{};
        group.base = lo;
        group.columns = count;
        // Whole 128-byte windows where the row holds them, else only the bytes needed.
        const bool whole = int64_t(lo) + WindowBytes <= (src.stride < 0 ? -src.stride : src.stride);
        group.maskLow = whole ? ~uint64_t(0) : lowBits(span);
        group.maskHigh = whole ? ~uint64_t(0) : lowBits(span - 64);
        for (int i = 0; i < count; ++i)
            for (int b = 0; b < 4; ++b)
                group.index[i * 4 + b] = uint8_t(off[i] - lo + (b < 3 ? b : 0));
        map.groups.push_back(group);
        k += count;
    }
    // k is where grouping stopped: n, or the start of the first short group.
    map.groupedColumns = k;
    return map;
}

void gatherRow(const PixelSource& src, const ColumnMap& map, const uint8_t* row, int k, int count,
               uint32_t* out, const uint8_t* next) {
    int done = 0;
    // The groups write out[0] to out[groupedColumns - 1], so they are used only when the span
    // starts at column 0 and holds at least that many columns. Anything else is read from column k
    // by gather.
    if (k == 0 && count >= map.groupedColumns && !map.groups.empty()) {
        gatherGroups24(row, next, map.groups.data(), int(map.groups.size()), out);
        done = map.groupedColumns;
    }
    gather(src, row, map.offsets.data() + k + done, count - done, out + done);
}

}  // namespace gdi
