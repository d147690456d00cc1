#include "Surface.h"

#include <cstring>

#include "RowOps.h"

namespace gdi {

uint32_t applyRop3(uint8_t code, uint32_t pat, uint32_t src, uint32_t dst) {
    uint32_t r = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(code & (1u << i)))
            continue;
        uint32_t term = (i & 4) ? pat : ~pat;
        term &= (i & 2) ? src : ~src;
        term &= (i & 1) ? dst : ~dst;
        r |= term;
    }
    return r & 0xFFFFFFu;
}

void fillSpan(const Surface& s, int y, int x0, int x1, uint32_t px, Rop2 op) {
    if (x0 >= x1)
        return;
    if (s.format == PixelFormat::Xrgb32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(s.row(y));
        if (op == Rop2::CopyPen) {
            fillPixels32(p + x0, size_t(x1 - x0), px & 0xFFFFFFu);
        } else {
            for (int x = x0; x < x1; ++x)
                p[x] = applyRop2(op, p[x] & 0xFFFFFFu, px);
        }
        return;
    }
    for (int x = x0; x < x1; ++x)
        writePixel(s, x, y, applyRop2(op, readPixel(s, x, y), px));
}

void writeRow(const Surface& s, int x, int y, const uint32_t* src, int n) {
    if (n <= 0)
        return;
    if (s.format == PixelFormat::Xrgb32) {
        std::memcpy(reinterpret_cast<uint32_t*>(s.row(y)) + x, src, size_t(n) * 4);
        return;
    }
    uint8_t* p = s.row(y) + ptrdiff_t(x) * 3;
    for (int i = 0; i < n; ++i, p += 3) {
        p[0] = uint8_t(src[i]);
        p[1] = uint8_t(src[i] >> 8);
        p[2] = uint8_t(src[i] >> 16);
    }
}

void readRow(const Surface& s, int x, int y, uint32_t* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = readPixel(s, x + i, y);
}

}  // namespace gdi
