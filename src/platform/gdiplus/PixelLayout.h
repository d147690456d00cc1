// Byte layout of the supported pixel formats and conversion of rows through 16-bit RGBA.
#pragma once

#include "gdiplus/GdiPlusFlat.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace gdiplus {

// One pixel with 16 bits per channel; 8-bit values are widened by 257 (0xAB -> 0xABAB).
struct Rgba16 {
    uint16_t r, g, b, a;
};

// Bytes per pixel of a supported format; nullopt for any other format.
std::optional<int> bytesPerPixel(Gdiplus::PixelFormat format);

// Row size padded to 4 bytes, as GDI+ lays out its own pixels; nullopt on overflow.
std::optional<size_t> paddedRowBytes(Gdiplus::PixelFormat format, int width);

// Reads width pixels of format at src into out. Indexed pixels look up palette (count
// entries; an index beyond it reads as opaque black).
void decodeRow(Gdiplus::PixelFormat format, const uint8_t* src, int width,
               const Gdiplus::ARGB* palette, unsigned count, Rgba16* out);

// Writes width pixels into dst in format, which must not be indexed. Grey takes the
// luminance; formats without alpha drop it.
void encodeRow(Gdiplus::PixelFormat format, const Rgba16* in, int width, uint8_t* dst);

inline uint8_t narrow8(uint16_t v) {
    return uint8_t((v + 128u) / 257u);
}
inline uint16_t widen8(uint8_t v) {
    return uint16_t(v * 257);
}

// Rec. 601 luma, the weights the platform uses for grey; exact for grey input.
inline uint16_t luminance(const Rgba16& c) {
    return uint16_t((c.r * 299u + c.g * 587u + c.b * 114u + 500u) / 1000u);
}

}  // namespace gdiplus
