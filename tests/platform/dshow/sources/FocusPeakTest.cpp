// The focus measures of the program, in their plain form, must peak where the simulated
// lens is in focus and fall away on both sides.
#include <gtest/gtest.h>

#include "FrameTestUtil.h"
#include "dshow/sources/SimulatedCamera.h"

using dshow::sources::SimulatedCamera;

namespace {

// Default processing, white and black areas at 640 x 480.
constexpr Area Processing{220, 140, 200, 200};
constexpr Area White{70, 340, 100, 100};
constexpr Area Black{470, 340, 100, 100};

double dfs(const FrameView& v, const Area& a) {
    long sum = 0;
    for (LONG y = a.y; y < a.y + a.height; ++y)
        for (LONG x = a.x; x + 1 < a.x + a.width; ++x)
            sum += std::abs(v.luma(x + 1, y) - v.luma(x, y));
    return static_cast<double>(sum);
}

double mean(const FrameView& v, const Area& a) {
    double sum = 0;
    for (LONG y = a.y; y < a.y + a.height; ++y)
        for (LONG x = a.x; x < a.x + a.width; ++x)
            sum += v.luma(x, y);
    return sum / (a.width * a.height);
}

// Contrast of the area split at its mean, relative to the white-to-black contrast.
double mtf(const FrameView& v) {
    const double m = mean(v, Processing);
    double high = 0, low = 0;
    int highCount = 0, lowCount = 0;
    for (LONG y = Processing.y; y < Processing.y + Processing.height; ++y) {
        for (LONG x = Processing.x; x < Processing.x + Processing.width; ++x) {
            const int l = v.luma(x, y);
            if (l > m)
                high += l, ++highCount;
            else if (l < m)
                low += l, ++lowCount;
        }
    }
    return (high / highCount - low / lowCount) / (mean(v, White) - mean(v, Black));
}

}  // namespace

TEST(FocusPeak, DfsAndMtfAreHighestAtBestFocusAndFallAwayFromIt) {
    SimulatedCamera camera("cam");  // 640 x 480, default noise
    std::vector<BYTE> frame(dshow::sources::frameBytes(640, 480));
    const FrameView view{frame.data(), 640, 480};
    auto measure = [&](int focus) {
        camera.setControl(SimulatedCamera::Focus, focus);
        camera.renderFrame(frame.data(), frame.size());
        return std::pair{dfs(view, Processing), mtf(view)};
    };

    const auto [bestDfs, bestMtf] = measure(SimulatedCamera::BestFocus);
    for (int direction : {-1, 1}) {
        double lastDfs = bestDfs, lastMtf = bestMtf;
        for (int distance : {10, 50, 100, 200, 300, 400, 500}) {
            const int focus = SimulatedCamera::BestFocus + direction * distance;
            const auto [d, m] = measure(focus);
            EXPECT_LT(d, lastDfs) << "DFS at focus " << focus;
            EXPECT_LT(m, lastMtf) << "MTF at focus " << focus;
            lastDfs = d;
            lastMtf = m;
        }
    }
}
