// Bottom-up 24-bit frames as the grabber delivers them, with rows padded to 4 bytes.
#pragma once

#include <cstddef>
#include <vector>

#include "kernel/WinTypes.h"

inline size_t FrameStride(int width) {
    return (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
}

// Every byte of memory row i (bottom-up: row 0 is the picture's last row) is tag + i.
inline std::vector<BYTE> TaggedFrame(int width, int height, BYTE tag) {
    const size_t stride = FrameStride(width);
    std::vector<BYTE> frame(stride * height);
    for (int i = 0; i < height; ++i)
        for (size_t b = 0; b < stride; ++b)
            frame[i * stride + b] = static_cast<BYTE>(tag + i);
    return frame;
}

inline BITMAPINFOHEADER Rgb24Header(int width, int height, DWORD sizeImage) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = sizeImage;
    return h;
}
