// Focus measures on a full 1080p frame against the cost of copying that frame, and against
// OpenCV's grey conversion and horizontal gradient sum.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "RovFcs/RovFcs.h"
#include "bench_common.h"

#ifdef TESSARO_HAVE_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

using benchimage::busyImage1080p;

// The library's process-wide object over the benchmark frame. Never terminated: termination
// would write the parameter file into the current directory.
HDIB focusImage1080p() {
    // The lambda runs once per process: it initialises the library, then wraps the shared frame,
    // which is only read, hence the const_cast. Every later call returns the same handle.
    static const HDIB dib = [] {
        const benchimage::BusyImage& image = busyImage1080p();
        RovFcsInitialize();
        return DibCreate(const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 3,
                         4);
    }();
    return dib;
}

// This is the yardstick the focus measures are compared against. ClobberMemory keeps the copy from
// being optimised away.
void BM_FrameMemcpy(benchmark::State& state) {
    const benchimage::BusyImage& image = busyImage1080p();
    std::vector<uint8_t> copy(image.pixels.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), image.pixels.data(), image.pixels.size());
        benchmark::ClobberMemory();
    }
    // Bytes per iteration let the report show the copy as a throughput rate.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size()));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

void BM_Dfs1080p(benchmark::State& state) {
    const HDIB dib = focusImage1080p();
    const RECT whole = {0, 0, 1919, 1080};
    for (auto _ : state) {
        // Image and search area are set again on every iteration, so each timed measurement
        // includes this setup and does not depend on what another benchmark left set in the
        // library.
        RovFcsSetImage(dib);
        RovFcsSetDfsSearchArea(&whole);
        double value = 0.0;
        // After SkipWithError the run is reported as failed and the loop ends.
        if (RovFcsCalcDfs(&value) != ROV_OK)
            state.SkipWithError("RovFcsCalcDfs failed");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Dfs1080p)->Unit(benchmark::kMicrosecond);

void BM_Mtf1080p(benchmark::State& state) {
    const HDIB dib = focusImage1080p();
    const RECT whole = {0, 0, 1919, 1080};
    const RECT white = {100, 100, 399, 325};  // 300 x 225
    const RECT black = {1500, 700, 1799, 925};
    // All four areas are set on every iteration, as in the DFS benchmark, before the measure is
    // taken.
    for (auto _ : state) {
        RovFcsSetImage(dib);
        RovFcsSetMtfSearchArea(&whole);
        RovFcsSetMtfWhiteArea(&white);
        RovFcsSetMtfBlackArea(&black);
        double value = 0.0;
        if (RovFcsCalcMtf(&value) != ROV_OK)
            state.SkipWithError("RovFcsCalcMtf failed");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Mtf1080p)->Unit(benchmark::kMicrosecond);

#ifdef TESSARO_HAVE_OPENCV
// Single-threaded, like the focus measures, which run on the one streaming thread.
void BM_OpenCvGradientSum1080p(benchmark::State& state) {
    const benchimage::BusyImage& image = busyImage1080p();
    // The previous thread count is restored at the end, so later benchmarks run with OpenCV's
    // setting unchanged.
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    // This Mat wraps the shared pixels without copying, using the padded stride as its row step.
    const cv::Mat bgr(image.height, image.width, CV_8UC3, const_cast<uint8_t*>(image.pixels.data()),
                      size_t(image.stride));
    cv::Mat grey, difference;
    for (auto _ : state) {
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        // Each grey pixel minus its left neighbour gives width − 1 columns of differences, 1919
        // for this frame.
        cv::absdiff(grey.colRange(1, image.width), grey.colRange(0, image.width - 1), difference);
        const cv::Scalar total = cv::sum(difference);
        benchmark::DoNotOptimize(total[0]);
    }
    cv::setNumThreads(threads);
}
BENCHMARK(BM_OpenCvGradientSum1080p)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
