// Source pixels of a blit (a DIB or another context's surface), read top row first, and the
// one copy routine every blit goes through.
#pragma once

#include <cstdint>

#include "DeviceContext.h"

namespace gdi {

enum class SourceFormat : uint8_t { Pal1, Pal4, Pal8, Masks16, Bgr24, Xrgb32, Masks32 };

struct PixelSource {
    const uint8_t* top = nullptr;  // the first byte of the top row
    ptrdiff_t stride = 0;          // bytes to the next row down (negative for bottom-up DIBs)
    int64_t width = 0;
    int64_t height = 0;
    SourceFormat format = SourceFormat::Xrgb32;
    uint32_t palette[256] = {};  // 0x00RRGGBB, for the palette formats
    uint32_t masks[3] = {};      // red, green, blue for the mask formats
};

// A rectangle of a blit: origin and size, a negative size mirroring (the rectangle then
// runs from x + size + 1 up to x).
struct BlitRect {
    int64_t x, y, w, h;
};

// Copies src to dst through the raster operation rop (a BitBlt code), stretching by the
// nearest pixel and mirroring where the signs of the sizes differ. Destination pixels whose
// source lies outside the source image are left alone. Clips through the context.
void blit(const Dc& dst, BlitRect to, const PixelSource& src, BlitRect from, DWORD rop);

// The source of another context's surface (or a copy of it when it is the destination too).
PixelSource surfaceSource(const Surface& s);

// Whether a raster operation reads the source.
inline bool ropUsesSource(DWORD rop) {
    uint8_t code = uint8_t(rop >> 16);
    return ((code >> 2) & 0x33) != (code & 0x33);
}

}  // namespace gdi
