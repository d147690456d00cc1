/*
 * Converts rows between the byte layouts of the supported pixel formats and a common 16-bit RGBA
 * form. bytesPerPixel decides which formats are supported and paddedRowBytes sizes rows to a
 * multiple of 4 bytes. decodeRow widens a row into Rgba16 and encodeRow writes Rgba16 back out.
 * Multi-byte formats keep blue first, and 16-bit samples are little-endian whichever host runs the
 * code.
 */
#include "PixelLayout.h"

#include <cstring>
#include <limits>

using namespace Gdiplus;

namespace gdiplus {

namespace {

// Little-endian on every host: the bytes 0x34, 0x12 read as 0x1234.
uint16_t load16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

void store16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

}  // namespace

std::optional<int> bytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat8bppIndexed: return 1;
    case PixelFormat16bppGrayScale: return 2;
    case PixelFormat24bppRGB: return 3;
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB: return 4;
    case PixelFormat48bppRGB: return 6;
    case PixelFormat64bppARGB: return 8;
    default: return std::nullopt;
    }
}

std::optional<size_t> paddedRowBytes(PixelFormat format, int width) {
    auto bpp = bytesPerPixel(format);
    if (!bpp || width < 0)
        return std::nullopt;
    // Widened to size_t before multiplying so a large width cannot overflow int; width 5 at 24bpp
    // gives 15 bytes.
    size_t bytes = size_t(width) * size_t(*bpp);
    // Keeps the padded size within INT, the type of a stride, leaving room for up to 3 bytes of
    // rounding.
    if (bytes > size_t(std::numeric_limits<INT>::max()) - 3)
        return std::nullopt;
    // Rounds up to a multiple of 4: 15 + 3 = 18, masked down to 16.
    return (bytes + 3) & ~size_t(3);
}

void decodeRow(PixelFormat format, const uint8_t* src, int width, const ARGB* palette,
               unsigned count, Rgba16* out) {
    for (int x = 0; x < width; ++x) {
        Rgba16& c = out[x];
        switch (format) {
        case PixelFormat8bppIndexed: {
            // ARGB holds alpha in the top byte, then red, green and blue; an index at or beyond
            // count never reads the palette.
            ARGB e = src[x] < count ? palette[src[x]] : 0xff000000u;
            c = {widen8(uint8_t(e >> 16)), widen8(uint8_t(e >> 8)), widen8(uint8_t(e)),
                 widen8(uint8_t(e >> 24))};
            break;
        }
        case PixelFormat16bppGrayScale: {
            // Grey fills all three colour channels with the same 16-bit level and is opaque.
            uint16_t v = load16(src + 2 * x);
            c = {v, v, v, 0xffff};
            break;
        }
        case PixelFormat24bppRGB: {
            const uint8_t* p = src + 3 * x;  // B, G, R
            c = {widen8(p[2]), widen8(p[1]), widen8(p[0]), 0xffff};
            break;
        }
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB: {
            const uint8_t* p = src + 4 * x;  // B, G, R, A
            // The fourth byte of 32bppRGB is padding, so it reads as opaque.
            uint16_t a = format == PixelFormat32bppARGB ? widen8(p[3]) : 0xffff;
            c = {widen8(p[2]), widen8(p[1]), widen8(p[0]), a};
            break;
        }
        case PixelFormat48bppRGB: {
            const uint8_t* p = src + 6 * x;
            // Stored as blue, green, red, each a little-endian 16-bit sample.
            c = {load16(p + 4), load16(p + 2), load16(p), 0xffff};
            break;
        }
        case PixelFormat64bppARGB: {
            const uint8_t* p = src + 8 * x;
            c = {load16(p + 4), load16(p + 2), load16(p), load16(p + 6)};
            break;
        }
        // Formats outside the supported set decode as opaque black.
        default: c = {0, 0, 0, 0xffff}; break;
        }
    }
}

void encodeRow(PixelFormat format, const Rgba16* in, int width, uint8_t* dst) {
    for (int x = 0; x < width; ++x) {
        const Rgba16& c = in[x];
        switch (format) {
        // Grey keeps one 16-bit luminance sample, and alpha is lost.
        case PixelFormat16bppGrayScale: store16(dst + 2 * x, luminance(c)); break;
        case PixelFormat24bppRGB: {
            uint8_t* p = dst + 3 * x;
            p[0] = narrow8(c.b);
            p[1] = narrow8(c.g);
            p[2] = narrow8(c.r);
            break;
        }
        case PixelFormat32bppRGB:
        case PixelFormat32bppARGB: {
            uint8_t* p = dst + 4 * x;
            p[0] = narrow8(c.b);
            p[1] = narrow8(c.g);
            p[2] = narrow8(c.r);
            // The padding byte of 32bppRGB is written as 0xff.
            p[3] = format == PixelFormat32bppARGB ? narrow8(c.a) : 0xff;
            break;
        }
        case PixelFormat48bppRGB: {
            uint8_t* p = dst + 6 * x;
            store16(p, c.b);
            store16(p + 2, c.g);
            store16(p + 4, c.r);
            break;
        }
        case PixelFormat64bppARGB: {
            uint8_t* p = dst + 8 * x;
            store16(p, c.b);
            store16(p + 2, c.g);
            store16(p + 4, c.r);
            store16(p + 6, c.a);
            break;
        }
        // Indexed and unsupported formats leave dst untouched.
        default: break;
        }
    }
}

}  // namespace gdiplus
