// The program's icon, a lens with a focus peak across it, drawn at any size.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ResourceArt.h"

namespace {

struct Rgba {
    double r, g, b, a;
};

// Source-over of c onto dst (both straight alpha).
Rgba over(Rgba dst, Rgba c) {
    const double a = c.a + dst.a * (1.0 - c.a);
    if (a <= 0.0)
        return {0, 0, 0, 0};
    auto mix = [&](double s, double d) { return (s * c.a + d * dst.a * (1.0 - c.a)) / a; };
    return {mix(c.r, dst.r), mix(c.g, dst.g), mix(c.b, dst.b), a};
}

// The focus curve of the icon: a peak in the middle, in units of the icon's size.
double curveY(double x) {
    return 0.74 - 0.46 * std::exp(-((x - 0.5) / 0.13) * ((x - 0.5) / 0.13));
}

constexpr double kCurveStart = 0.14;
constexpr double kCurveLength = 0.72;
constexpr int kCurveSteps = 200;
constexpr double kCurveReach = 0.075;  // no part of the curve's stroke lies farther out

// Distance from (px, py) to the curve, up to kCurveReach (farther points give kCurveReach):
// only the curve samples within reach in x can be nearer.
double distanceToCurve(double px, double py) {
    const double step = kCurveLength / kCurveSteps;
    const int first =
        std::max(0, static_cast<int>(std::floor((px - kCurveReach - kCurveStart) / step)));
    const int last =
        std::min(kCurveSteps, static_cast<int>(std::ceil((px + kCurveReach - kCurveStart) / step)));
    double best = kCurveReach * kCurveReach;
    for (int i = first; i <= last; ++i) {
        const double x = kCurveStart + step * i;
        const double dx = px - x;
        const double dy = py - curveY(x);
        best = std::min(best, dx * dx + dy * dy);
    }
    return std::sqrt(best);
}

// One sample of the icon at (x, y) in [0, 1): a lens with a dark rim and blue glass, a
// highlight, and a green focus peak across it.
Rgba iconSample(double x, double y) {
    Rgba c{0, 0, 0, 0};
    const double d = std::hypot(x - 0.5, y - 0.5);
    if (d < 0.47)
        c = over(c, {0.13, 0.18, 0.24, 1.0});
    if (d < 0.39) {
        const double t = std::clamp((x + y) / 2.0, 0.0, 1.0);
        c = over(c, {0.62 - 0.44 * t, 0.84 - 0.34 * t, 0.97 - 0.22 * t, 1.0});
    }
    if (std::hypot((x - 0.36) / 1.6, y - 0.28) < 0.07)
        c = over(c, {1.0, 1.0, 1.0, 0.55});
    const double dist = distanceToCurve(x, y);
    if (dist < 0.075)
        c = over(c, {0.10, 0.12, 0.10, 1.0});
    if (dist < 0.045)
        c = over(c, {0.22, 0.90, 0.33, 1.0});
    return c;
}

}  // namespace

std::vector<uint32_t> drawIcon(int size) {
    constexpr int kSamples = 4;
    std::vector<uint32_t> argb(static_cast<size_t>(size) * size);
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Rgba s = iconSample((px + (sx + 0.5) / kSamples) / size,
                                              (py + (sy + 0.5) / kSamples) / size);
                    r += s.r * s.a;
                    g += s.g * s.a;
                    b += s.b * s.a;
                    a += s.a;
                }
            }
            const double n = kSamples * kSamples;
            const auto channel = [&](double premultiplied) {
                return a > 0 ? static_cast<uint32_t>(
                                   std::lround(std::clamp(premultiplied / a, 0.0, 1.0) * 255))
                             : 0u;
            };
            const uint32_t alpha = static_cast<uint32_t>(std::lround(a / n * 255));
            argb[static_cast<size_t>(py) * size + px] =
                alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return argb;
}
