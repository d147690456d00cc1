// One paint of the main dialog into its software surface with a 1920 x 1080 latest frame
// shown at 640 x 360: picture, frozen cursor with its zoom and cross, MTF frames and swatches,
// and the graph of a full history; against BM_FrameMemcpy (bench_focus.cpp).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "FocusHistory.h"
#include "RovUtil/RovUtil.h"
#include "TessaroDlg.h"
#include "ViewPanels.h"
#include "bench_common.h"
#include "resource.h"
#include "testing/UserDrivers.h"
#include "user/Toolkit.h"

namespace {

// Heap allocations through operator new, counted to report how many one paint makes.
std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// operator new above allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// The window layer and an application object, started once for the whole program.
bool startUi() {
    static const bool started = [] {
        static char name[] = "tessaro_bench";
        static char* argv[] = {name, nullptr};
        if (!userInitialize(1, argv))
            return false;
        TessaroRegisterResources();
        static CWinApp app("Tessaro");
        return true;
    }();
    return started;
}

void BM_PaintMainDialog1080p(benchmark::State& state) {
    if (!startUi()) {
        state.SkipWithError("no display");
        return;
    }
    const benchimage::BusyImage& image = benchimage::busyImage1080p();
    ImgAcqCtrl.m_nXsize = image.width;
    ImgAcqCtrl.m_nYsize = image.height;
    const double scale = 1.0 / 3.0;
    ImgAcqCtrl.m_DisplayScale = {640, 360, scale, scale};
    RovUtilSetDrawScale(scale, scale, nullptr, nullptr);
    BITMAPINFOHEADER header{};
    header.biSizeImage = static_cast<DWORD>(image.pixels.size());
    ImgAcqCtrl.m_FrameRing.Allocate(image.width, image.height, header);
    ImgAcqCtrl.m_FrameRing.Store(image.pixels.data(), image.pixels.size());

    AdjustSettings.Set(DefaultAdjustValues());
    SetDefaultAreas(image.width, image.height);
    AdjustSettings.Update([](ADJUST_VALUES& v) {
        v.AdjustMode = ADJUST_MODE_MTF;
        v.AreaDisp = 1;
    });

    CTessaroDlg dlg;
    if (!dlg.Create(IDD_TESSARO_DIALOG, nullptr)) {
        state.SkipWithError("the dialog could not be created");
        return;
    }
    HWND wnd = dlg.m_hWnd;
    userProcessPending();
    for (int i = 0; i < 300; ++i)
        FocusHistory.Append(0.5 + 0.4 * std::sin(i / 20.0));
    const RECT& video = ViewPanels.video;
    userMouse(wnd, WM_MOUSEMOVE, video.left + 300, video.top + 200);
    userMouse(wnd, WM_LBUTTONDOWN, video.left + 300, video.top + 200);
    userProcessPending();

    const long allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        // What the pipeline asks for after every frame: the three panels, without erasing.
        InvalidateViewPanels();
        UpdateWindow(wnd);
    }
    // The paint's own pens, brushes, regions, context and bitmap, with their handles; the
    // window layer's invalidation and screen refresh are counted too.
    state.counters["allocations"] = benchmark::Counter(
        double(g_allocations.load() - allocationsBefore), benchmark::Counter::kAvgIterations);
    dlg.DestroyWindow();
    userProcessPending();
    ImgAcqCtrl.FreeBuffers();
    FocusHistory.Reset();
    RovUtilSetDrawScale(1.0, 1.0, nullptr, nullptr);
}
BENCHMARK(BM_PaintMainDialog1080p)->Unit(benchmark::kMicrosecond);

}  // namespace
