#include <benchmark/benchmark.h>

#include <vector>

#include "dshow/sources/FrameLayout.h"
#include "dshow/sources/SimulatedCamera.h"

using dshow::sources::SimulatedCamera;

// One 1920 x 1080 frame of the simulated camera must take at most a quarter of its 33 ms
// frame interval on one core. The focus moves every frame, so every frame is blurred anew.
static void BM_SimCameraFrame1080p(benchmark::State& state) {
    SimulatedCamera camera("bench");
    camera.setFormat({1920, 1080, 0});
    std::vector<BYTE> frame(dshow::sources::frameBytes(1920, 1080));
    camera.renderFrame(frame.data(),
                       frame.size());  // the sharp chart is drawn once per size, not per frame
    int focus = 200;
    for (auto _ : state) {
        camera.setControl(SimulatedCamera::Focus, focus);
        focus = focus == 200 ? 201 : 200;
        camera.renderFrame(frame.data(), frame.size());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_SimCameraFrame1080p)->Unit(benchmark::kMillisecond);
