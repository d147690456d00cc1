// BMP files: 8-bit indexed with its palette, 32-bit with alpha, everything else 24-bit.
#include "ImageWriters.h"
#include "RowPacker.h"

#include <algorithm>

using namespace Gdiplus;

namespace gdiplus {

namespace {

// Writes the low byte first, so every header field comes out little-endian.
void put16(FileBytes* out, uint32_t v) {
    out->push_back(uint8_t(v));
    out->push_back(uint8_t(v >> 8));
}

void put32(FileBytes* out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

Status encodeBmp(const BitmapObject& image, FileBytes* out) {
    const PixelFormat format = image.format();
    // Grey 16-bit goes down to 8-bit levels over a grey ramp.
    const bool indexed = format == PixelFormat8bppIndexed || format == PixelFormat16bppGrayScale;
    const bool alpha = IsAlphaPixelFormat(format);
    // 8 bits for indexed and 16-bit grey, 32 for formats with alpha, 24 for every other format.
    const int bits = indexed ? 8 : alpha ? 32 : 24;

    std::vector<ARGB> colours;
    if (format == PixelFormat8bppIndexed) {
        colours = image.palette();
        // The palette is padded with zero entries when usedIndices reports more than it holds, and
        // it is never shrunk.
        colours.resize(std::max<size_t>(colours.size(), usedIndices(image)), 0);
    } else if (indexed) {
        for (ARGB i = 0; i < 256; ++i)
            colours.push_back(i << 16 | i << 8 | i);
    }
    const uint32_t width = uint32_t(image.width());
    const uint32_t height = uint32_t(image.height());
    // Each row is rounded up to a multiple of 4 bytes; for example, 5 pixels at 24 bits give 15 +
    // 3 = 18, masked down to 16.
    const uint32_t stride = (width * uint32_t(bits / 8) + 3) & ~3u;
    // Pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per colour;
    // for 8-bit grey that is 54 + 1024 = 1078.
    const uint32_t offBits = 14 + 40 + uint32_t(colours.size()) * 4;
    const uint64_t fileSize = uint64_t(offBits) + uint64_t(stride) * height;
    // The file size and pixel-size fields are 32-bit, so larger files are refused before anything
    // is written.
    if (fileSize > 0xffffffffu)
        return ValueOverflow;

    out->clear();
    out->reserve(size_t(fileSize));
    put16(out, 0x4d42);  // "BM"
    put32(out, uint32_t(fileSize));
    put32(out, 0);  // reserved
    put32(out, offBits);
    put32(out, 40);  // biSize
    put32(out, width);
    put32(out, height);  // positive: bottom row first
    put16(out, 1);       // planes
    put16(out, uint32_t(bits));
    put32(out, 0);  // BI_RGB
    put32(out, stride * height);
    put32(out, DefaultPixelsPerMetre);
    put32(out, DefaultPixelsPerMetre);
    put32(out, uint32_t(colours.size()));  // colours used
    put32(out, 0);                         // all important
    for (ARGB c : colours)
        put32(out, c & 0x00ffffffu);  // RGBQUAD: blue, green, red, reserved 0

    RowPacker packer(image, {alpha ? 4 : 3, 8, false, true});
    RowPacker grey(image, {1, 8, false, false});
    // Rows go bottom to top to match the positive height.
    for (int y = int(height) - 1; y >= 0; --y) {
        const uint8_t* row;
        size_t bytes;
        if (format == PixelFormat8bppIndexed) {
            row = image.row(y);
            // Indexed rows are copied as stored, one byte per pixel.
            bytes = width;
        } else {
            RowPacker& p = indexed ? grey : packer;
            row = p.row(y);
            bytes = p.rowBytes();
        }
        out->insert(out->end(), row, row + bytes);
        // Zero bytes fill each row out to the 4-byte stride.
        out->insert(out->end(), stride - bytes, 0);
    }
    return Ok;
}

}  // namespace gdiplus
