// Encoders from a bitmap to the bytes of a file. Each gives Ok with the whole file in out,
// GenericError when the library refuses, or OutOfMemory; they may throw std::bad_alloc.
#pragma once

#include "BitmapObject.h"

#include <cstdint>
#include <vector>

namespace gdiplus {

using FileBytes = std::vector<uint8_t>;

// Resolution written where the format has a field for it, the platform's screen default.
constexpr int DefaultDpi = 96;
constexpr int DefaultPixelsPerMetre = 3780;

constexpr int DefaultJpegQuality = 75;

Gdiplus::Status encodeBmp(const BitmapObject& image, FileBytes* out);
Gdiplus::Status encodePng(const BitmapObject& image, FileBytes* out);
Gdiplus::Status encodeJpeg(const BitmapObject& image, int quality, FileBytes* out);
Gdiplus::Status encodeGif(const BitmapObject& image, FileBytes* out);
Gdiplus::Status encodeTiff(const BitmapObject& image, FileBytes* out);

}  // namespace gdiplus
