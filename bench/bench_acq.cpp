// The per-frame pipeline on a 1080p frame: the upside-down copy into the ring plus the focus
// measure of the default processing area, against BM_FrameMemcpy (bench_focus.cpp).
#include <benchmark/benchmark.h>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "FocusHistory.h"
#include "RovFcs.h"
#include "bench_common.h"

namespace {

void RunProcessFrame(benchmark::State& state, int mode)
{
    const benchimage::BusyImage& image = benchimage::busyImage1080p();
    double probe = 0.0;
    // Another benchmark may have initialised the focus library already; never terminated, as
    // termination writes the parameter file into the current directory.
    if (RovFcsCalcDfs(&probe) == ROV_ERR_NULL_POINTER)
        RovFcsInitialize();
    AdjustSettings.Set(DefaultAdjustValues());
    SetDefaultAreas(image.width, image.height);
    AdjustSettings.Update([mode](ADJUST_VALUES& v) { v.AdjustMode = mode; });

    CImgAcqCtrl ctrl;
    BITMAPINFOHEADER header{};
    header.biSizeImage = static_cast<DWORD>(image.pixels.size());
    ctrl.m_FrameRing.Allocate(image.width, image.height, header);
    const LONG length = static_cast<LONG>(image.pixels.size());
    for (auto _ : state) {
        ctrl.ProcessFrame(image.pixels.data(), length);
        benchmark::ClobberMemory();
    }
    if (FocusHistory.Count() == 0)
        state.SkipWithError("no frame was evaluated");
    ctrl.FreeBuffers();
    FocusHistory.Reset();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size()));
}

void BM_ProcessFrame1080p(benchmark::State& state) { RunProcessFrame(state, ADJUST_MODE_DFS); }
BENCHMARK(BM_ProcessFrame1080p)->Unit(benchmark::kMicrosecond);

void BM_ProcessFrame1080pMtf(benchmark::State& state) { RunProcessFrame(state, ADJUST_MODE_MTF); }
BENCHMARK(BM_ProcessFrame1080pMtf)->Unit(benchmark::kMicrosecond);

}  // namespace
