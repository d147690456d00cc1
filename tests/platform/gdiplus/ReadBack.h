// Decoding written files with each format's own library, into plain samples.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Decoded {
    bool ok = false;
    int width = 0;
    int height = 0;
    int channels = 0;               // 1 grey, 3 RGB, 4 RGBA (palette pictures come back expanded)
    int bits = 0;                   // 8 or 16 per sample as stored in the file
    std::vector<uint16_t> samples;  // row-major, top row first, channels per pixel

    uint16_t at(int x, int y, int c) const {
        return samples[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels) + size_t(c)];
    }
};

Decoded readPng(const std::string& path);
Decoded readJpeg(const std::string& path);
Decoded readGif(const std::string& path);
Decoded readTiff(const std::string& path);
// BMP is parsed field by field: 8-bit with a palette, 24-bit and 32-bit.
Decoded readBmp(const std::string& path);
