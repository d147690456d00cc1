// The built-in encoders: their identity in the encoder list and which writer serves each.
#pragma once

#include "gdiplus/GdiPlusFlat.h"

namespace gdiplus {

enum class EncoderKind { Bmp, Jpeg, Gif, Tiff, Png };

// The encoder registered under clsid, or false when there is none.
bool findEncoder(const CLSID& clsid, EncoderKind* kind);

}  // namespace gdiplus
