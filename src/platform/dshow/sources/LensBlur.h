// Defocus of the simulated lens: three passes of a box filter along each axis, which
// approximates a Gaussian, each pass a running sum so the cost does not grow with the blur.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "FocusChart.h"

namespace dshow::sources {

class LensBlur {
public:
    // Receives each finished row, top to bottom; the row is valid during the call only.
    using RowSink = std::function<void(int y, const float* row)>;

    // The picture to blur; kept (also transposed) until the next call.
    void setSource(const GreyPlane& src);

    // Blurs the source and hands its rows to sink. boxWidth is the width of one box pass in
    // pixels; fractional widths weigh the two outermost taps partly, so the blur grows
    // smoothly with it, and 1 or less leaves the picture sharp. Pixels beyond the edges
    // repeat the edge pixel.
    void apply(double boxWidth, const RowSink& sink);

private:
    struct Kernel {
        int radius = 0;
        float inner = 0;  // weight of the 2 x radius + 1 central taps
        float outer = 0;  // weight of the two taps beyond them
    };
    template <typename Pixel>
    void blurColumns(const Pixel* plane, int width, int height, const Kernel& k,
                     const RowSink& sink);

    int m_width = 0;
    int m_height = 0;
    std::vector<uint16_t> m_source;      // width x height
    std::vector<uint16_t> m_transposed;  // the source turned: height x width
    // Signed 16-bit, which converts from float in fewer vector steps than unsigned.
    std::vector<int16_t> m_plane;  // blurred along rows
    static constexpr int TileColumns = 8;
    std::vector<int16_t> m_tile;    // the last columns blurred along rows
    std::vector<float> m_sums[3];   // running column sums of the three passes
    std::vector<float> m_rings[2];  // recent rows of the first two passes
    std::vector<float> m_row;       // the row handed on
};

}  // namespace dshow::sources
