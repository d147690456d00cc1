// The program's resources: templates, strings, the lens-and-graph icon and the logo, drawn
// here once at start-up instead of being read from a resource script.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <vector>

#include "DialogTemplates.h"
#include "gdi/WinGdi.h"
#include "resource.h"
#include "user/Resources.h"

namespace {

#define AFX_IDS_APP_TITLE_ID 0xE000

struct Rgba {
    double r, g, b, a;
};

// Source-over of c onto dst (both straight alpha).
Rgba over(Rgba dst, Rgba c)
{
    const double a = c.a + dst.a * (1.0 - c.a);
    if (a <= 0.0)
        return {0, 0, 0, 0};
    auto mix = [&](double s, double d) { return (s * c.a + d * dst.a * (1.0 - c.a)) / a; };
    return {mix(c.r, dst.r), mix(c.g, dst.g), mix(c.b, dst.b), a};
}

// The focus curve of the icon: a peak in the middle, in units of the icon's size.
double curveY(double x) { return 0.74 - 0.46 * std::exp(-((x - 0.5) / 0.13) * ((x - 0.5) / 0.13)); }

constexpr double kCurveStart = 0.14;
constexpr double kCurveLength = 0.72;
constexpr int kCurveSteps = 200;
constexpr double kCurveReach = 0.075;  // no part of the curve's stroke lies farther out

// Distance from (px, py) to the curve, up to kCurveReach (farther points give kCurveReach):
// only the curve samples within reach in x can be nearer.
double distanceToCurve(double px, double py)
{
    const double step = kCurveLength / kCurveSteps;
    const int first = std::max(0, static_cast<int>(std::floor((px - kCurveReach - kCurveStart) / step)));
    const int last = std::min(kCurveSteps, static_cast<int>(std::ceil((px + kCurveReach - kCurveStart) / step)));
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
Rgba iconSample(double x, double y)
{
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

std::vector<uint32_t> drawIcon(int size)
{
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
                return a > 0 ? static_cast<uint32_t>(std::lround(std::clamp(premultiplied / a, 0.0, 1.0) * 255)) : 0u;
            };
            const uint32_t alpha = static_cast<uint32_t>(std::lround(a / n * 255));
            argb[static_cast<size_t>(py) * size + px] = alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
        }
    }
    return argb;
}

// The logo: the icon's lens and the program's name on a dark band, the size of the logo
// static's interior.
std::vector<uint32_t> drawLogo(int width, int height)
{
    std::vector<uint32_t> rgb(static_cast<size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc == nullptr || bitmap == nullptr || bits == nullptr) {
        if (bitmap)
            DeleteObject(bitmap);
        if (dc)
            DeleteDC(dc);
        return rgb;
    }
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    auto* px = static_cast<uint32_t*>(bits);
    for (int y = 0; y < height; ++y) {
        const int shade = 0x30 - y * 0x18 / std::max(1, height - 1);
        for (int x = 0; x < width; ++x)
            px[static_cast<size_t>(y) * width + x] = static_cast<uint32_t>(shade / 2 << 16 | shade * 3 / 4 << 8 | shade);
    }
    const int lens = height - 4;
    const std::vector<uint32_t> mark = drawIcon(lens);
    for (int y = 0; y < lens; ++y) {
        for (int x = 0; x < lens; ++x) {
            const uint32_t s = mark[static_cast<size_t>(y) * lens + x];
            const uint32_t a = s >> 24;
            uint32_t& d = px[static_cast<size_t>(y + 2) * width + x + 4];
            auto blend = [&](int shift) {
                const uint32_t sc = s >> shift & 0xFF, dc2 = d >> shift & 0xFF;
                return (sc * a + dc2 * (255 - a)) / 255 << shift;
            };
            d = blend(16) | blend(8) | blend(0);
        }
    }
    HFONT font = CreateFontA(-(height - 6), 0, 0, 0, 700, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, "DejaVu Sans");
    HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0xF2, 0xF5, 0xF8));
    TextOutA(dc, lens + 10, 2, "Tessaro", 7);
    SIZE name{};
    GetTextExtentPoint32A(dc, "Tessaro", 7, &name);
    SetTextColor(dc, RGB(0x3A, 0xE0, 0x5A));
    TextOutA(dc, lens + 16 + name.cx, 2, "focus", 5);
    if (font) {
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    std::copy(px, px + rgb.size(), rgb.begin());
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return rgb;
}

void registerAll()
{
    userRegisterDialog(&MainDialogTemplate);
    userRegisterDialog(&DeviceSelectTemplate);
    userRegisterDialog(&AboutTemplate);
    userRegisterString(IDS_ABOUTBOX, "バージョン情報 Tessaro(&A)...");
    userRegisterString(AFX_IDS_APP_TITLE_ID, "Tessaro");
    for (int size : {16, 32, 48}) {
        const std::vector<uint32_t> icon = drawIcon(size);
        userRegisterIcon(IDR_MAINFRAME, size, size, icon.data());
    }
    // The logo static is 117 x 19 dialog units (205 x 29 pixels) with a 2-pixel client edge.
    constexpr int kLogoWidth = 201, kLogoHeight = 25;
    const std::vector<uint32_t> logo = drawLogo(kLogoWidth, kLogoHeight);
    userRegisterBitmap(IDB_LOGO, kLogoWidth, kLogoHeight, logo.data());
}

}  // namespace

void TessaroRegisterResources()
{
    static std::once_flag once;
    std::call_once(once, registerAll);
}
