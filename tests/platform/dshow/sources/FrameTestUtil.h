// Reading pixels of bottom-up 24-bit frames in top-down image coordinates.
#pragma once

#include <vector>

#include "dshow/CaptureSource.h"
#include "dshow/sources/FrameLayout.h"

inline bool operator==(const CaptureFormat& a, const CaptureFormat& b) {
    return a.width == b.width && a.height == b.height && a.frameInterval == b.frameInterval;
}

struct FrameView {
    const BYTE* bits;
    LONG width;
    LONG height;

    const BYTE* pixel(LONG x, LONG y) const {
        return bits + static_cast<size_t>(height - 1 - y) * dshow::sources::frameStride(width) +
               3 * x;
    }
    // BT.601 studio-range luma, evaluated as the focus library does.
    int luma(LONG x, LONG y) const {
        const BYTE* p = pixel(x, y);
        return static_cast<int>(((0.257 * p[2] + 0.504 * p[1]) + 0.098 * p[0]) + 16.0);
    }
};

// An area of the image, x, y, width, height as the settings file holds them.
struct Area {
    LONG x, y, width, height;
};
