// Painting speed of the software device contexts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gdi/WinGdi.h"

namespace {

constexpr int SrcWidth = 1920;
constexpr int SrcHeight = 1080;
constexpr int SrcStride = SrcWidth * 3;  // already a multiple of 4

BITMAPINFO header24() {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = SrcWidth;
    info.bmiHeader.biHeight = SrcHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

std::vector<BYTE> sourceImage() {
    std::vector<BYTE> bits(size_t(SrcStride) * SrcHeight);
    for (size_t i = 0; i < bits.size(); ++i)
        bits[i] = BYTE(i * 7 + (i >> 11));
    return bits;
}

// The live view: a 1080p camera frame shown at a third of its size. Compare with
// BM_CopySource1080p: the stretch must take at most half its time.
void BM_StretchDIBits1080pTo360p(benchmark::State& state) {
    const std::vector<BYTE> bits = sourceImage();
    const BITMAPINFO info = header24();
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 640, 360);
    HGDIOBJ old = SelectObject(mem, bitmap);
    SetStretchBltMode(mem, COLORONCOLOR);
    for (auto _ : state) {
        int lines = StretchDIBits(mem, 0, 0, 640, 360, 0, 0, SrcWidth, SrcHeight, bits.data(),
                                  &info, DIB_RGB_COLORS, SRCCOPY);
        benchmark::DoNotOptimize(lines);
        benchmark::ClobberMemory();
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
}
BENCHMARK(BM_StretchDIBits1080pTo360p);

// The yardstick: one memcpy of the same source image.
void BM_CopySource1080p(benchmark::State& state) {
    const std::vector<BYTE> bits = sourceImage();
    std::vector<BYTE> copy(bits.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bits.data(), bits.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopySource1080p);

}  // namespace
