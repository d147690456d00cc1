/*
 * Reduces a bitmap to at most 256 opaque colours and one byte index per pixel. readPixels decodes
 * every row and narrows it to 0x00RRGGBB, dropping alpha. exactPalette keeps the picture's own
 * colours in order of first appearance while there are at most 256 of them. Otherwise medianCut
 * builds a histogram over 32 x 32 x 32 cells, repeatedly splits the most populated box, and makes
 * each box's mean a palette colour. It then maps each pixel through its cell to the nearest
 * palette colour.
 */
#include "ColorQuantizer.h"

#include "PixelLayout.h"

#include <algorithm>
#include <array>
#include <unordered_map>

using namespace Gdiplus;

namespace gdiplus {

namespace {

constexpr size_t MaxColours = 256;
constexpr int CellBits = 5;
constexpr int CellsPerAxis = 1 << CellBits;
// 2^15 = 32768 cells.
constexpr size_t CellCount = size_t(1) << (3 * CellBits);

uint32_t packRgb(const Rgba16& c) {
    return uint32_t(narrow8(c.r)) << 16 | uint32_t(narrow8(c.g)) << 8 | narrow8(c.b);
}

int channel(uint32_t rgb, int axis) {
    // Axis 0 is red, 1 green and 2 blue; for example, channel(0x123456, 1) is 0x34.
    return int(rgb >> (16 - 8 * axis)) & 0xff;
}

size_t cellOf(uint32_t rgb) {
    size_t cell = 0;
    for (int axis = 0; axis < 3; ++axis)
        cell = cell << CellBits | size_t(channel(rgb, axis) >> (8 - CellBits));
    return cell;
}

size_t cellAt(const std::array<int, 3>& p) {
    // Uses the same red-green-blue bit layout as cellOf, so cellAt of a cell's coordinates equals
    // cellOf of its colours.
    return size_t(p[0]) << (2 * CellBits) | size_t(p[1]) << CellBits | size_t(p[2]);
}

std::vector<uint32_t> readPixels(const BitmapObject& image) {
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(image.width()) * size_t(image.height()));
    std::vector<Rgba16> line(static_cast<size_t>(image.width()));
    const auto& palette = image.palette();
    for (int y = 0; y < image.height(); ++y) {
        decodeRow(image.format(), image.row(y), image.width(), palette.data(),
                  unsigned(palette.size()), line.data());
        for (const Rgba16& c : line)
            pixels.push_back(packRgb(c));
    }
    return pixels;
}

// The picture's own colours, or false when there are more than 256.
bool exactPalette(const std::vector<uint32_t>& pixels, IndexedPicture* out) {
    std::unordered_map<uint32_t, uint8_t> index;
    out->indices.reserve(pixels.size());
    for (uint32_t rgb : pixels) {
        // A new colour gets the next index; a colour already seen reuses its index.
        auto [it, added] = index.try_emplace(rgb, uint8_t(out->palette.size()));
        if (added) {
            // This check runs before the push, so the 257th distinct colour fails here before any
            // index wraps past 255.
            if (out->palette.size() == MaxColours)
                return false;
            out->palette.push_back(0xff000000u | rgb);
        }
        out->indices.push_back(it->second);
    }
    return true;
}

struct Histogram {
    std::vector<uint32_t> count = std::vector<uint32_t>(CellCount);
    std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(CellCount);
};

struct Box {
    std::array<int, 3> lo, hi;  // inclusive cell bounds
    uint64_t pixels;
};

template <typename Fn>
void forEachCell(const Box& box, Fn fn) {
    std::array<int, 3> p;
    for (p[0] = box.lo[0]; p[0] <= box.hi[0]; ++p[0])
        for (p[1] = box.lo[1]; p[1] <= box.hi[1]; ++p[1])
            for (p[2] = box.lo[2]; p[2] <= box.hi[2]; ++p[2])
                fn(p, cellAt(p));
}

// Shrinks box to the cells that hold pixels and counts them.
void fitBox(const Histogram& h, Box* box) {
    // Starts with inverted bounds so the first occupied cell sets both lo and hi through min and
    // max.
    Box fitted{{CellsPerAxis, CellsPerAxis, CellsPerAxis}, {-1, -1, -1}, 0};
    forEachCell(*box, [&](const std::array<int, 3>& p, size_t cell) {
        if (!h.count[cell])
            return;
        fitted.pixels += h.count[cell];
        for (int axis = 0; axis < 3; ++axis) {
            fitted.lo[axis] = std::min(fitted.lo[axis], p[axis]);
            fitted.hi[axis] = std::max(fitted.hi[axis], p[axis]);
        }
    });
    *box = fitted;
}

// Splits box at the median of its longest axis; false when it is a single cell.
bool splitBox(const Histogram& h, Box* box, Box* other) {
    // Picks the widest axis; ties go to the lower axis, red first.
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (box->hi[a] - box->lo[a] > box->hi[axis] - box->lo[axis])
            axis = a;
    // A fitted box whose longest axis is one slice wide is a single cell on every axis.
    if (box->hi[axis] == box->lo[axis])
        return false;
    std::array<uint64_t, CellsPerAxis> slices{};
    forEachCell(*box, [&](const std::array<int, 3>& p, size_t cell) {
        slices[size_t(p[axis])] += h.count[cell];
    });
    // Cut after the slice where half the pixels are reached, leaving both sides non-empty.
    int cut = box->lo[axis];
    uint64_t below = slices[size_t(cut)];
    // The cut stops at hi - 1, and the fitted box has pixels in its lo and hi slices, so both
    // halves hold pixels. For example, slices [10, 0, 5] with 15 pixels give below = 10 and 20 >=
    // 15, so the cut stays at lo.
    while (cut + 1 < box->hi[axis] && below * 2 < box->pixels)
        below += slices[size_t(++cut)];
    *other = *box;
    box->hi[axis] = cut;
    other->lo[axis] = cut + 1;
    // Refitting shrinks each half to its occupied cells and recounts its pixels.
    fitBox(h, box);
    fitBox(h, other);
    return true;
}

void medianCut(const std::vector<uint32_t>& pixels, IndexedPicture* out) {
    Histogram h;
    for (uint32_t rgb : pixels) {
        size_t cell = cellOf(rgb);
        ++h.count[cell];
        for (int axis = 0; axis < 3; ++axis)
            h.sum[cell][size_t(axis)] += uint64_t(channel(rgb, axis));
    }
    std::vector<Box> boxes{{{0, 0, 0}, {CellsPerAxis - 1, CellsPerAxis - 1, CellsPerAxis - 1}, 0}};
    fitBox(h, &boxes[0]);
    std::vector<bool> done(1, false);
    // The loop ends at 256 boxes or when no box can be split any more.
    while (boxes.size() < MaxColours) {
        // The most populated box that can still be split.
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (!done[i] && (pick == boxes.size() || boxes[i].pixels > boxes[pick].pixels))
                pick = i;
        if (pick == boxes.size())
            break;
        Box other;
        // A box that cannot be split is marked done and skipped in later picks.
        if (!splitBox(h, &boxes[pick], &other)) {
            done[pick] = true;
            continue;
        }
        boxes.push_back(other);
        done.push_back(false);
    }

    // Each box's colour is the mean of its pixels.
    out->palette.clear();
    for (const Box& box : boxes) {
        std::array<uint64_t, 3> total{};
        forEachCell(box, [&](const std::array<int, 3>&, size_t cell) {
            for (size_t axis = 0; axis < 3; ++axis)
                total[axis] += h.sum[cell][axis];
        });
        ARGB colour = 0xff000000u;
        for (size_t axis = 0; axis < 3; ++axis)
            colour |= ARGB((total[axis] + box.pixels / 2) / box.pixels) << (16 - 8 * axis);
        out->palette.push_back(colour);
    }

    // Every used cell maps to the palette colour nearest to the mean of its pixels.
    std::vector<uint8_t> nearest(CellCount, 0);
    for (size_t cell = 0; cell < CellCount; ++cell) {
        if (!h.count[cell])
            continue;
        std::array<int64_t, 3> mean;
        for (size_t axis = 0; axis < 3; ++axis)
            mean[axis] = int64_t(h.sum[cell][axis] / h.count[cell]);
        int64_t best = INT64_MAX;
        for (size_t i = 0; i < out->palette.size(); ++i) {
            int64_t d = 0;
            for (int axis = 0; axis < 3; ++axis) {
                int64_t e = channel(out->palette[i], axis) - mean[size_t(axis)];
                d += e * e;
            }
            // Strictly less keeps the lowest palette index on equal distances.
            if (d < best) {
                best = d;
                nearest[cell] = uint8_t(i);
            }
        }
    }
    out->indices.clear();
    out->indices.reserve(pixels.size());
    for (uint32_t rgb : pixels)
        out->indices.push_back(nearest[cellOf(rgb)]);
}

}  // namespace

IndexedPicture quantize(const BitmapObject& image) {
    const std::vector<uint32_t> pixels = readPixels(image);
    IndexedPicture picture;
    if (!exactPalette(pixels, &picture)) {
        // exactPalette may have filled part of the picture before failing, so it is reset first.
        picture = IndexedPicture();
        medianCut(pixels, &picture);
    }
    return picture;
}

}  // namespace gdiplus
