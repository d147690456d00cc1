#include "LensBlur.h"

#include <algorithm>
#include <cmath>

#include "VectorClones.h"

namespace dshow::sources {
namespace {

// Writes the transpose of a rows x cols plane, in tiles that stay in the cache.
void transpose(const uint16_t* src, int rows, int cols, uint16_t* dst) {
    constexpr int Tile = 32;
    for (int r0 = 0; r0 < rows; r0 += Tile) {
        for (int c0 = 0; c0 < cols; c0 += Tile) {
            const int r1 = std::min(r0 + Tile, rows);
            const int c1 = std::min(c0 + Tile, cols);
            for (int c = c0; c < c1; ++c)
                for (int r = r0; r < r1; ++r)
                    dst[static_cast<size_t>(c) * rows + r] = src[static_cast<size_t>(r) * cols + c];
        }
    }
}

// One box pass down the columns for output row y; sum holds the sum of the central taps
// of row y on entry and of row y + 1 on return. rowAt(i) gives input row i, clamped.
template <typename RowAt>
TESSARO_VECTOR_CLONES void columnPass(int y, int width, int radius, float inner, float outer,
                                      float* __restrict sum, RowAt rowAt, float* __restrict out) {
    const auto* __restrict above = rowAt(y - radius - 1);
    const auto* __restrict below = rowAt(y + radius + 1);
    const auto* __restrict leaving = rowAt(y - radius);
    for (int x = 0; x < width; ++x) {
        out[x] = sum[x] * inner + (float(above[x]) + float(below[x])) * outer;
        sum[x] += float(below[x]) - float(leaving[x]);
    }
}

// Rounds a finished column of levels into its slot of the tile.
TESSARO_VECTOR_CLONES void storeColumn(const float* __restrict column, size_t length,
                                       int16_t* __restrict slot) {
    for (size_t y = 0; y < length; ++y)
        slot[y] = static_cast<int16_t>(std::clamp(column[y], 0.0f, 4095.0f) + 0.5f);
}

template <typename RowAt>
void startSums(std::vector<float>& sum, int width, int radius, RowAt rowAt) {
    sum.resize(static_cast<size_t>(width));
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int i = -radius; i <= radius; ++i) {
        const auto* in = rowAt(i);
        for (int x = 0; x < width; ++x)
            sum[x] += float(in[x]);
    }
}

}  // namespace

void LensBlur::setSource(const GreyPlane& src) {
    m_width = src.width;
    m_height = src.height;
    m_source = src.pixels;
    m_transposed.resize(m_source.size());
    transpose(m_source.data(), m_height, m_width, m_transposed.data());
}

// The three passes run as one pipeline over the rows: each pass keeps only the rows the
// next one still reads, so the plane is read once and every row comes out once.
template <typename Pixel>
void LensBlur::blurColumns(const Pixel* plane, int width, int height, const Kernel& k,
                           const RowSink& sink) {
    const int r = k.radius;
    const int ring = 2 * r + 3;  // a pass reads rows y - r - 1 .. y + r + 1
    const size_t w = static_cast<size_t>(width);
    auto clampRow = [height](int i) { return std::clamp(i, 0, height - 1); };
    auto planeRow = [&](int i) { return plane + static_cast<size_t>(clampRow(i)) * w; };
    // Both directions share these buffers; growing only spares clearing them every frame.
    for (auto& rows : m_rings)
        rows.resize(std::max(rows.size(), static_cast<size_t>(ring) * w));
    m_row.resize(std::max(m_row.size(), w));

    // Row i of pass p over input, made on demand in order.
    int made[2] = {0, 0};
    auto passOutput = [&](int p, auto input) {
        return [&, p, input](int i) {
            i = clampRow(i);
            float* rows = m_rings[p].data();
            for (; made[p] <= i; ++made[p])
                columnPass(made[p], width, r, k.inner, k.outer, m_sums[p].data(), input,
                           rows + static_cast<size_t>(made[p] % ring) * w);
            return static_cast<const float*>(rows + static_cast<size_t>(i % ring) * w);
        };
    };
    auto firstRow = passOutput(0, planeRow);
    auto secondRow = passOutput(1, firstRow);
    startSums(m_sums[0], width, r, planeRow);
    startSums(m_sums[1], width, r, firstRow);
    startSums(m_sums[2], width, r, secondRow);
    for (int y = 0; y < height; ++y) {
        columnPass(y, width, r, k.inner, k.outer, m_sums[2].data(), secondRow, m_row.data());
        sink(y, m_row.data());
    }
}

void LensBlur::apply(double boxWidth, const RowSink& sink) {
    if (m_source.empty())
        return;
    const size_t w = static_cast<size_t>(m_width);
    if (boxWidth <= 1.0) {
        m_row.resize(std::max(m_row.size(), w));
        for (int y = 0; y < m_height; ++y) {
            const uint16_t* in = m_source.data() + y * w;
            std::copy(in, in + w, m_row.begin());
            sink(y, m_row.data());
        }
        return;
    }
    Kernel k;
    k.radius = static_cast<int>(std::floor((boxWidth - 1.0) / 2.0));
    k.inner = static_cast<float>(1.0 / boxWidth);
    k.outer = static_cast<float>((boxWidth - (2.0 * k.radius + 1.0)) / 2.0 / boxWidth);

    // Along the rows: the same column passes over the turned picture. Finished columns are
    // gathered into a narrow tile and written back upright a tile row at a time.
    const size_t h = static_cast<size_t>(m_height);
    m_plane.resize(m_source.size());
    m_tile.resize(TileColumns * h);
    blurColumns(m_transposed.data(), m_height, m_width, k, [&](int x, const float* column) {
        storeColumn(column, h, m_tile.data() + static_cast<size_t>(x % TileColumns) * h);
        if (x % TileColumns == TileColumns - 1 || x == m_width - 1) {
            const int first = x - x % TileColumns;
            const int count = x - first + 1;
            const int16_t* __restrict tile = m_tile.data();
            int16_t* __restrict plane = m_plane.data() + first;
            for (size_t y = 0; y < h; ++y)
                for (int i = 0; i < count; ++i)
                    plane[y * w + i] = tile[static_cast<size_t>(i) * h + y];
        }
    });
    blurColumns(m_plane.data(), m_width, m_height, k, sink);
}

}  // namespace dshow::sources
