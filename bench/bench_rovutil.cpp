// Painting and drawing speed of the imaging utility library. BM_StretchToDisplay must take at
// most half the time of BM_FrameMemcpy (one copy of the same frame).
#include <benchmark/benchmark.h>

#include "RovUtil/RovUtil.h"
#include "bench_common.h"

namespace {

// A 32-bit memory device context of the display size, as the live view paints into.
class DisplayContext {
public:
    DisplayContext(int width, int height) {
        HDC screen = GetDC(nullptr);
        m_dc = CreateCompatibleDC(screen);
        m_bitmap = CreateCompatibleBitmap(screen, width, height);
        m_old = SelectObject(m_dc, m_bitmap);
        ReleaseDC(nullptr, screen);
    }
    ~DisplayContext() {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    DisplayContext(const DisplayContext&) = delete;
    DisplayContext& operator=(const DisplayContext&) = delete;
    HDC dc() const { return m_dc; }

private:
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
};

void BM_StretchToDisplay(benchmark::State& state) {
    // The image is only read: DibCreate wraps the shared frame without copying it.
    const benchimage::BusyImage& frame = benchimage::busyImage1080p();
    HDIB dib =
        DibCreate(const_cast<uint8_t*>(frame.pixels.data()), frame.width, frame.height, 3, 4);
    DisplayContext display(640, 360);
    RECT dst = {0, 0, 639, 359};
    for (auto _ : state)
        benchmark::DoNotOptimize(DibDraw(display.dc(), dib, &dst, nullptr));
    DibDestroy(dib);
}
BENCHMARK(BM_StretchToDisplay)->Unit(benchmark::kMicrosecond);

// The three area frames and the frozen-cursor marker over a 1920 x 1080 picture shown at 1/3.
void BM_DrawFrames(benchmark::State& state) {
    DisplayContext display(640, 360);
    double oldX = 1, oldY = 1;
    RovUtilSetDrawScale(1.0 / 3, 1.0 / 3, &oldX, &oldY);
    for (auto _ : state) {
        RovUtilDrawRect(display.dc(), ROV_DRAW_FRAME, 660, 380, 1259, 699, RGB(255, 0, 0));
        RovUtilDrawRect(display.dc(), ROV_DRAW_FRAME, 100, 100, 299, 299, RGB(255, 255, 255));
        RovUtilDrawRect(display.dc(), ROV_DRAW_FRAME, 1620, 780, 1819, 979, RGB(0, 0, 255));
        RovUtilDrawCross(display.dc(), ROV_DRAW_XOR, 960, 540, 30, RGB(0, 255, 0));
    }
    RovUtilSetDrawScale(oldX, oldY, nullptr, nullptr);
}
BENCHMARK(BM_DrawFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
