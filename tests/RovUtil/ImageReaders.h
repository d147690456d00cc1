// Reads image files back with each format's own library, as 0xAARRGGBB pixels, top row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DecodedImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> argb;  // empty when the file could not be read
    uint32_t at(int x, int y) const { return argb[(size_t)y * width + x]; }
};

DecodedImage readPng(const std::string& path);
DecodedImage readTiff(const std::string& path);
DecodedImage readJpeg(const std::string& path);
// Every pixel through the colour map (the image's own, else the global one); alpha 0xFF.
DecodedImage readGif(const std::string& path);
