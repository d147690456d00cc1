// The sharp focus chart the simulated lens camera looks at, rendered once per capture size.
#pragma once

#include <cstdint>
#include <vector>

namespace dshow::sources {

// Grey levels of the chart, 8-bit. The chart is grey, so one plane serves all three colours.
constexpr int ChartBlack = 24;
constexpr int ChartWhite = 232;
constexpr int ChartBackground = 128;

// A grey plane, top-down, one 12-bit value (0..4095, 8-bit level x 16) per pixel.
struct GreyPlane {
    int width = 0;
    int height = 0;
    std::vector<uint16_t> pixels;
};

// Chart features keep their place relative to a 640 x 480 layout; round ones (the star, the
// slanted square) scale by the smaller of the two axis factors so that they stay round.
double chartScale(int width, int height);

// Renders the chart: a black band along the top edge, a slanted black square (sharp edges),
// a Siemens star in the centre, groups of fine bars, and a white and a black patch that cover
// the default white and black sampling areas for this size with room for the widest lens blur.
GreyPlane renderFocusChart(int width, int height);

}  // namespace dshow::sources
