// The per-frame pipeline on a 1080p frame: the upside-down copy into the ring plus the focus
// measure of the default processing area, and the whole path a frame takes on the streaming
// thread, against the memory traffic of the ring itself (BM_RingMemcpy1080p).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "FocusHistory.h"
#include "RovFcs/RovFcs.h"
#include "bench_common.h"
#include "dshow/CaptureDevices.h"

namespace {

using benchimage::busyImage1080p;

// Another benchmark may have initialised the focus library already; never terminated, as
// termination writes the parameter file into the current directory.
void initialiseFocusLibrary() {
    double probe = 0.0;
    if (RovFcsCalcDfs(&probe) == ROV_ERR_NULL_POINTER)
        RovFcsInitialize();
}

// The default settings and areas of a 1080p capture, evaluated by mode.
void useDefaultSettings1080p(int mode) {
    const benchimage::BusyImage& image = busyImage1080p();
    AdjustSettings.Set(DefaultAdjustValues());
    SetDefaultAreas(image.width, image.height);
    AdjustSettings.Update([mode](ADJUST_VALUES& v) { v.AdjustMode = mode; });
}

// A 1080p frame copied into the next of four rotating frame-sized buffers: what the ring
// must at least move per frame.
void BM_RingMemcpy1080p(benchmark::State& state) {
    const benchimage::BusyImage& image = busyImage1080p();
    std::vector<std::vector<uint8_t>> slots(4, std::vector<uint8_t>(image.pixels.size(), 1));
    size_t next = 0;
    for (auto _ : state) {
        next = (next + 1) % slots.size();
        std::memcpy(slots[next].data(), image.pixels.data(), image.pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.pixels.size()));
}
BENCHMARK(BM_RingMemcpy1080p)->Unit(benchmark::kMicrosecond);

void RunProcessFrame(benchmark::State& state, int mode) {
    const benchimage::BusyImage& image = busyImage1080p();
    initialiseFocusLibrary();
    useDefaultSettings1080p(mode);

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

void BM_ProcessFrame1080p(benchmark::State& state) {
    RunProcessFrame(state, ADJUST_MODE_DFS);
}
BENCHMARK(BM_ProcessFrame1080p)->Unit(benchmark::kMicrosecond);

void BM_ProcessFrame1080pMtf(benchmark::State& state) {
    RunProcessFrame(state, ADJUST_MODE_MTF);
}
BENCHMARK(BM_ProcessFrame1080pMtf)->Unit(benchmark::kMicrosecond);

// A 1080p camera whose frames are already rendered: each buffer lent to it gets the picture
// once, and every frame after that is handed on as it is. The benchmark's thread is its
// streaming thread: deliver() sends one frame.
class RenderedSource final : public CaptureSource {
public:
    std::string friendlyName() const override { return "Rendered"; }
    std::vector<CaptureFormat> formats() const override { return {Format}; }
    CaptureFormat currentFormat() const override { return Format; }
    bool setFormat(const CaptureFormat& format) override {
        return format.width == Format.width && format.height == Format.height;
    }
    HRESULT start(FrameCallback frames, EndCallback) override {
        m_frames = std::move(frames);
        return S_OK;
    }
    void stop() override { m_frames = nullptr; }
    std::vector<SourceControl> controls() const override { return {}; }
    HRESULT setControl(size_t, int) override { return E_FAIL; }
    void lendBuffers(BufferLender lender) override { m_lender = std::move(lender); }

    // False when the graph is not running.
    bool deliver() {
        if (!m_frames)
            return false;
        const std::vector<uint8_t>& picture = busyImage1080p().pixels;
        const LONG bytes = static_cast<LONG>(picture.size());
        BYTE* buffer = m_lender ? m_lender(bytes) : nullptr;
        if (!buffer) {
            m_own.resize(picture.size());
            buffer = m_own.data();
        }
        if (std::find(m_rendered.begin(), m_rendered.end(), buffer) == m_rendered.end()) {
            std::memcpy(buffer, picture.data(), picture.size());
            m_rendered.push_back(buffer);
        }
        m_frames(buffer, bytes, 0);
        return true;
    }

private:
    static constexpr CaptureFormat Format = {1920, 1080, 333333};
    FrameCallback m_frames;
    BufferLender m_lender;
    std::vector<BYTE> m_own;
    std::vector<BYTE*> m_rendered;
};

// One rendered frame through the capture filter, the smart tee, the grabber (buffering its
// latest sample) and ProcessFrame with the default DFS area, in the graph the program builds.
void BM_DeliverFrame1080p(benchmark::State& state) {
    initialiseFocusLibrary();
    useDefaultSettings1080p(ADJUST_MODE_DFS);
    auto source = std::make_shared<RenderedSource>();
    IClassFactory* devices = nullptr;
    dshow::createDeviceEnumeratorFactory([source] { return dshow::CaptureSources{source}; },
                                         &devices);
    DWORD cookie = 0;
    CoRegisterClassObject(CLSID_SystemDeviceEnum, devices, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                          &cookie);
    devices->Release();

    ImgAcqCtrl.m_nDeviceNo = 1;
    ImgAcqCtrl.m_nXsize = 1920;
    ImgAcqCtrl.m_nYsize = 1080;
    const int built = ImgAcqCtrl.BuildGraph();
    if (built != 0)
        state.SkipWithError("the graph was not built");
    else if (ImgAcqCtrl.m_pMediaControl->Run() != S_OK)
        state.SkipWithError("the graph did not run");
    else
        for (auto _ : state)
            if (!source->deliver())
                state.SkipWithError("the source is not streaming");
    if (built == 0 && ImgAcqCtrl.m_pMediaControl)
        ImgAcqCtrl.m_pMediaControl->Stop();
    if (FocusHistory.Count() == 0)
        state.SkipWithError("no frame was evaluated");
    ImgAcqCtrl.Teardown();
    CoRevokeClassObject(cookie);
    FocusHistory.Reset();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(busyImage1080p().pixels.size()));
}
BENCHMARK(BM_DeliverFrame1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
