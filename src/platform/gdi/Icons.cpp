// Icons: pixels with alpha, drawn at their own size.
#include "DeviceContext.h"
#include "RectSet.h"
#include "gdi/SoftwareDc.h"

using namespace gdi;

namespace {

std::shared_ptr<Icon> findIcon(HICON icon) {
    return find<Icon>(icon, ObjectKind::Icon);
}

// Blends straight alpha per channel, rounding to nearest, and returns the colour with a zero top
// byte; for a = 128, d = 0, s = 255: (0 + 32640 + 127) / 255 = 128.
uint32_t over(uint32_t dst, uint32_t argb) {
    uint32_t a = argb >> 24;
    if (a == 255)
        return argb & 0xFFFFFFu;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t d = (dst >> shift) & 0xFF, s = (argb >> shift) & 0xFF;
        out |= ((d * (255 - a) + s * a + 127) / 255) << shift;
    }
    return out;
}

}  // namespace

// Copies width * height values in row order; the 1024 cap keeps that at most 4 MB.
HICON gdiCreateIconFromPixels(int width, int height, const uint32_t* argb) {
    if (!argb || width <= 0 || height <= 0 || width > 1024 || height > 1024)
        return nullptr;
    std::vector<uint32_t> pixels(argb, argb + size_t(width) * size_t(height));
    return static_cast<HICON>(
        registerObject(std::make_shared<Icon>(width, height, std::move(pixels))));
}

BOOL gdiGetIconPixels(HICON icon, int* width, int* height, uint32_t* argb) {
    std::shared_ptr<Icon> ic = findIcon(icon);
    if (!ic)
        return FALSE;
    if (width)
        *width = ic->width;
    if (height)
        *height = ic->height;
    // The caller's buffer must hold width * height values; pass a null argb first to learn the
    // size.
    if (argb)
        std::copy(ic->argb.begin(), ic->argb.end(), argb);
    return TRUE;
}

BOOL DestroyIcon(HICON icon) {
    // The kind check keeps this from unregistering a pen or bitmap by mistake.
    if (!findIcon(icon))
        return FALSE;
    unregisterObject(icon);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
    std::shared_ptr<Dc> d = findDc(dc);
    std::shared_ptr<Icon> ic = findIcon(icon);
    if (!d || !ic)
        return FALSE;
    // Sums are taken in 64 bits so a box near INT32_MAX cannot wrap before it is clamped.
    const int64_t right = int64_t(x) + ic->width, bottom = int64_t(y) + ic->height;
    const RECT box{x, y, LONG(std::min<int64_t>(right, INT32_MAX)),
                   LONG(std::min<int64_t>(bottom, INT32_MAX))};
    for (const RECT& c : d->clip) {
        RECT r = intersect(box, c);
        for (LONG py = r.top; py < r.bottom; ++py)
            for (LONG px = r.left; px < r.right; ++px) {
                // r lies inside box, so both offsets index inside the icon; fully transparent
                // pixels are skipped.
                uint32_t s = ic->argb[size_t(py - y) * size_t(ic->width) + size_t(px - x)];
                if (s >> 24)
                    writePixel(d->surface, px, py, over(readPixel(d->surface, px, py), s));
            }
    }
    return TRUE;
}
