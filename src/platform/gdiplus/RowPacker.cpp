/*
 * Repacks bitmap rows for the encoders. row() decodes a row to Rgba16, then writes the samples
 * with the layout's channel count, width and order into a buffer that is sized once and reused, so
 * each call overwrites the last. Two helpers inspect 8-bit indexed bitmaps.
 */
#include "RowPacker.h"

#include <algorithm>

using namespace Gdiplus;

namespace gdiplus {

RowPacker::RowPacker(const BitmapObject& image, PackLayout layout)
    : m_image(image),
      m_layout(layout),
      m_pixels(size_t(image.width())),
      m_out(size_t(image.width()) * size_t(layout.channels) * size_t(layout.bits / 8)) {}

uint8_t* RowPacker::row(int y) {
    const auto& palette = m_image.palette();
    decodeRow(m_image.format(), m_image.row(y), m_image.width(), palette.data(),
              unsigned(palette.size()), m_pixels.data());
    uint8_t* out = m_out.data();
    auto put = [&](uint16_t v) {
        if (m_layout.bits == 8) {
            *out++ = narrow8(v);
        } else if (m_layout.bigEndian) {
            *out++ = uint8_t(v >> 8);
            *out++ = uint8_t(v);
        } else {
            *out++ = uint8_t(v);
            *out++ = uint8_t(v >> 8);
        }
    };
    for (const Rgba16& c : m_pixels) {
        // Grey layouts take one luminance sample per pixel.
        if (m_layout.channels < 3) {
            put(luminance(c));
            continue;
        }
        put(m_layout.bgr ? c.b : c.r);
        put(c.g);
        put(m_layout.bgr ? c.r : c.b);
        if (m_layout.channels == 4)
            put(c.a);
    }
    return m_out.data();
}

bool isGreyRamp(const std::vector<ARGB>& palette) {
    if (palette.size() != 256)
        return false;
    // Alpha is ignored: entry 64 must have red, green and blue of 64, whatever its alpha.
    for (ARGB i = 0; i < 256; ++i)
        if ((palette[i] & 0x00ffffffu) != (i << 16 | i << 8 | i))
            return false;
    return true;
}

unsigned usedIndices(const BitmapObject& image) {
    unsigned top = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uint8_t* row = image.row(y);
        top = std::max<unsigned>(top, *std::max_element(row, row + image.width()));
    }
    // A largest index of 9 gives 10; a bitmap with no rows gives 1.
    return top + 1;
}

}  // namespace gdiplus
