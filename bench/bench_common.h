// The benchmark image: a deterministic, busy 24-bit picture (gradients, hard edges, fine
// bars, a checkerboard and sensor-like noise) so that no measure gets an easy, uniform frame.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace benchimage {

struct BusyImage {
    int width = 0;
    int height = 0;
    int stride = 0;               // bytes per row, padded to a multiple of 4
    std::vector<uint8_t> pixels;  // top-down rows of blue, green, red
};

inline BusyImage makeBusyImage(int width, int height) {
    BusyImage image;
    image.width = width;
    image.height = height;
    image.stride = (width * 3 + 3) / 4 * 4;
    image.pixels.assign(size_t(image.stride) * size_t(height), 0);
    uint32_t noise = 0x12345678u;  // xorshift32: the same picture on every run
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.pixels.data() + size_t(y) * image.stride;
        for (int x = 0; x < width; ++x) {
            int blue = (x + y) * 255 / (width + height);
            int green = y * 255 / height;
            int red = x * 255 / width;
            if ((x / 37) % 3 == 0)  // hard-edged bars
                red = 255 - red;
            if (y > height / 3 && y < 2 * height / 3 &&
                ((x / 16) + (y / 16)) % 2 == 0)  // checkerboard band
                green = 255 - green, blue = 230;
            if (x % 5 == 0 && y % 7 < 3)  // fine detail
                blue = 0;
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int jitter = int(noise % 33) - 16;
            row[3 * x] = uint8_t(std::clamp(blue + jitter, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(green + jitter, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(red - jitter, 0, 255));
        }
    }
    return image;
}

// The 1920 x 1080 frame the focus benchmarks share; made once.
inline const BusyImage& busyImage1080p() {
    static const BusyImage image = makeBusyImage(1920, 1080);
    return image;
}

}  // namespace benchimage
