// Layout of the frames a capture source delivers: 24-bit B,G,R pixels, bottom-up rows,
// each row padded to a multiple of 4 bytes, as in a device-independent bitmap.
#pragma once

#include <cstddef>
#include <cstring>

#include "kernel/WinTypes.h"

namespace dshow::sources {

constexpr LONG BytesPerPixel = 3;

// Bytes per row of a 24-bit frame: width x 3 rounded up to a multiple of 4.
constexpr LONG frameStride(LONG width) {
    return (width * BytesPerPixel + 3) & ~3;
}

constexpr size_t frameBytes(LONG width, LONG height) {
    return static_cast<size_t>(frameStride(width)) * static_cast<size_t>(height);
}

// Copies a top-down image whose rows are srcStride bytes apart into a bottom-up frame of
// width x height (frameStride rows); the padding bytes of each row are cleared.
inline void copyTopDownToFrame(const BYTE* src, size_t srcStride, LONG width, LONG height,
                               BYTE* dst) {
    const size_t rowBytes = static_cast<size_t>(width) * BytesPerPixel;
    const size_t stride = static_cast<size_t>(frameStride(width));
    for (LONG y = 0; y < height; ++y) {
        BYTE* out = dst + static_cast<size_t>(height - 1 - y) * stride;
        std::memcpy(out, src + static_cast<size_t>(y) * srcStride, rowBytes);
        std::memset(out + rowBytes, 0, stride - rowBytes);
    }
}

}  // namespace dshow::sources
