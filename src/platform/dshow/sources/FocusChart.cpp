#include "FocusChart.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dshow::sources {
namespace {

constexpr double RefWidth = 640.0;
constexpr double RefHeight = 480.0;
constexpr int SubSamples = 4;  // per axis, for the anti-aliased shapes
constexpr uint16_t level(int grey) {
    return static_cast<uint16_t>(grey * 16);
}

struct Layout {
    int width;
    int height;
    double sx;
    double sy;
    double s;
};

// Pixel columns [c0, c1) whose centres lie in the reference span [r0, r1).
void refSpan(double r0, double r1, double scale, int limit, int& c0, int& c1) {
    c0 = std::clamp(static_cast<int>(std::ceil(r0 * scale - 0.5)), 0, limit);
    c1 = std::clamp(static_cast<int>(std::ceil(r1 * scale - 0.5)), 0, limit);
}

void fillRefRect(GreyPlane& plane, const Layout& l, double x0, double y0, double x1, double y1,
                 int grey) {
    int c0, c1, r0, r1;
    refSpan(x0, x1, l.sx, l.width, c0, c1);
    refSpan(y0, y1, l.sy, l.height, r0, r1);
    for (int y = r0; y < r1; ++y)
        std::fill(plane.pixels.begin() + y * l.width + c0, plane.pixels.begin() + y * l.width + c1,
                  level(grey));
}

// Paints an anti-aliased shape inside the pixel box [x0, x1) x [y0, y1): greyAt(px, py)
// gives the 8-bit level at a point, or -1 where the shape leaves the chart as it is.
template <typename GreyAt>
void paintShape(GreyPlane& plane, int x0, int y0, int x1, int y1, GreyAt greyAt) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, plane.width);
    y1 = std::min(y1, plane.height);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            uint16_t& pixel = plane.pixels[static_cast<size_t>(y) * plane.width + x];
            int sum = 0;
            for (int j = 0; j < SubSamples; ++j) {
                for (int i = 0; i < SubSamples; ++i) {
                    const double px = x + (i + 0.5) / SubSamples;
                    const double py = y + (j + 0.5) / SubSamples;
                    const int grey = greyAt(px, py);
                    sum += grey < 0 ? pixel : level(grey);
                }
            }
            pixel = static_cast<uint16_t>((sum + SubSamples * SubSamples / 2) /
                                          (SubSamples * SubSamples));
        }
    }
}

void paintStar(GreyPlane& plane, const Layout& l) {
    constexpr int Spokes = 24;  // black and white pairs
    const double cx = l.width / 2.0;
    const double cy = l.height / 2.0;
    const double radius = 72.0 * l.s;
    const double sector = std::numbers::pi / Spokes;
    paintShape(plane, static_cast<int>(cx - radius) - 1, static_cast<int>(cy - radius) - 1,
               static_cast<int>(cx + radius) + 2, static_cast<int>(cy + radius) + 2,
               [&](double px, double py) {
                   const double dx = px - cx;
                   const double dy = py - cy;
                   if (dx * dx + dy * dy > radius * radius)
                       return -1;
                   const double angle = std::atan2(dy, dx) + std::numbers::pi;
                   return (static_cast<int>(angle / sector) & 1) ? ChartWhite : ChartBlack;
               });
}

void paintSlantedSquare(GreyPlane& plane, const Layout& l) {
    const double cx = 108.0 * l.sx;
    const double cy = 112.0 * l.sy;
    const double half = 52.0 * l.s;
    const double angle = 6.0 * std::numbers::pi / 180.0;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double reach = half * (c + s) + 1.0;
    paintShape(plane, static_cast<int>(cx - reach), static_cast<int>(cy - reach),
               static_cast<int>(cx + reach) + 1, static_cast<int>(cy + reach) + 1,
               [&](double px, double py) {
                   const double u = (px - cx) * c + (py - cy) * s;
                   const double v = -(px - cx) * s + (py - cy) * c;
                   return (std::abs(u) <= half && std::abs(v) <= half) ? ChartBlack : -1;
               });
}

// Bars of a fixed pixel period: the finest detail a sharp lens resolves at any capture size.
enum class BarDirection { Vertical, Horizontal };

void paintBars(GreyPlane& plane, const Layout& l, double x0, double y0, double x1, double y1,
               int period, BarDirection direction) {
    int c0, c1, r0, r1;
    refSpan(x0, x1, l.sx, l.width, c0, c1);
    refSpan(y0, y1, l.sy, l.height, r0, r1);
    const int half = period / 2;
    for (int y = r0; y < r1; ++y) {
        for (int x = c0; x < c1; ++x) {
            const int along = direction == BarDirection::Vertical ? x - c0 : y - r0;
            plane.pixels[static_cast<size_t>(y) * l.width + x] =
                level((along / half) % 2 ? ChartWhite : ChartBlack);
        }
    }
}

}  // namespace

double chartScale(int width, int height) {
    return std::min(width / RefWidth, height / RefHeight);
}

GreyPlane renderFocusChart(int width, int height) {
    GreyPlane plane;
    if (width <= 0 || height <= 0)
        return plane;
    plane.width = width;
    plane.height = height;
    plane.pixels.assign(static_cast<size_t>(width) * height, level(ChartBackground));
    const Layout l{width, height, width / RefWidth, height / RefHeight, chartScale(width, height)};

    fillRefRect(plane, l, 0, 0, RefWidth, 12, ChartBlack);
    // The default white area spans 70..170 x 340..440 of the reference layout and the black
    // one 470..570; each patch reaches 23 reference pixels further (beyond the widest blur)
    // and runs to the bottom edge, which the blur extends unchanged.
    fillRefRect(plane, l, 47, 317, 193, RefHeight, ChartWhite);
    fillRefRect(plane, l, 447, 317, 593, RefHeight, ChartBlack);

    paintSlantedSquare(plane, l);
    constexpr int Periods[] = {2, 4, 6, 8};
    for (int i = 0; i < 4; ++i) {
        paintBars(plane, l, 24 + 42 * i, 196, 56 + 42 * i, 294, Periods[i],
                  BarDirection::Horizontal);
        paintBars(plane, l, 448, 28 + 68 * i, 600, 80 + 68 * i, Periods[i], BarDirection::Vertical);
    }
    paintStar(plane, l);
    return plane;
}

}  // namespace dshow::sources
