// The registered images of icons and bitmaps, for the statics that draw them.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/WinTypes.h"

namespace user {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // icons 0xAARRGGBB, bitmaps 0x00RRGGBB; top row first
};

bool iconImages(int id, std::vector<Image>& out);
bool bitmapImage(int id, Image& out);

}  // namespace user
