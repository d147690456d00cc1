// Reduces a direct-colour picture to at most 256 colours for palette-only formats.
#pragma once

#include "BitmapObject.h"

#include <cstdint>
#include <vector>

namespace gdiplus {

struct IndexedPicture {
    std::vector<Gdiplus::ARGB> palette;  // opaque colours, at most 256
    std::vector<uint8_t> indices;        // width x height, top row first, no padding
};

// A picture with at most 256 distinct colours keeps them exactly; others are reduced by
// median cut over 5-bit-per-channel cells, each cell mapped to its nearest palette colour.
// Alpha is ignored. May throw std::bad_alloc.
IndexedPicture quantize(const BitmapObject& image);

}  // namespace gdiplus
