// Rows of a bitmap repacked into the sample layout an encoder wants.
#pragma once

#include "BitmapObject.h"
#include "PixelLayout.h"

#include <cstdint>
#include <vector>

namespace gdiplus {

struct PackLayout {
    int channels;    // 1 grey, 3 colour, 4 colour and alpha
    int bits;        // 8 or 16 per sample
    bool bigEndian;  // byte order of 16-bit samples
    bool bgr;        // blue first, as in BMP files
};

class RowPacker {
public:
    // Allocates the row buffers (may throw std::bad_alloc).
    RowPacker(const BitmapObject& image, PackLayout layout);

    size_t rowBytes() const { return m_out.size(); }
    // Row y packed; valid until the next call. Does not allocate.
    uint8_t* row(int y);

private:
    const BitmapObject& m_image;
    PackLayout m_layout;
    std::vector<Rgba16> m_pixels;
    std::vector<uint8_t> m_out;
};

// A palette whose 256 entries are the grey ramp (index i is red, green and blue i), so that
// its indices are grey levels.
bool isGreyRamp(const std::vector<Gdiplus::ARGB>& palette);

// One more than the largest index used by an 8-bit indexed bitmap.
unsigned usedIndices(const BitmapObject& image);

}  // namespace gdiplus
