// Images over pixel memory the test owns, sized exactly so that a read past the last row is
// caught by AddressSanitizer, with a pattern that tells every pixel's position.
#pragma once

#include <cstdint>
#include <vector>

#include "RovUtil/RovUtil.h"

// 0x00RRGGBB of picture pixel (x, y): blue the row, green the column, red their high bits.
inline uint32_t patternPixel(int x, int y) {
    return (uint32_t)((x >> 8) | ((y >> 8) << 4)) << 16 | (uint32_t)(x & 0xFF) << 8 | (y & 0xFF);
}

class TestImage {
public:
    // type 3: 24 bits, type 4: 32 bits, type 0: 8 bits (grey = the pattern's blue byte).
    TestImage(int width, int height, int type = 3) : m_width(width), m_height(height) {
        m_bytesPerPixel = type == 0 ? 1 : type == 4 ? 4 : 3;
        m_stride = (width * m_bytesPerPixel + 3) / 4 * 4;
        m_bits.assign((size_t)m_stride * height, 0xEE);  // pad bytes keep a visible value
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                setPixel(x, y, patternPixel(x, y));
        m_dib = DibCreate(m_bits.data(), width, height, type, 4);
    }
    ~TestImage() { DibDestroy(m_dib); }
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    HDIB dib() const { return m_dib; }
    int stride() const { return m_stride; }
    std::vector<uint8_t>& bits() { return m_bits; }

    // Writes 0x00RRGGBB (and alpha for 32 bits; grey from blue for 8 bits) as B, G, R order.
    void setPixel(int x, int y, uint32_t rgb, uint8_t alpha = 0xFF) {
        uint8_t* p = &m_bits[(size_t)y * m_stride + (size_t)x * m_bytesPerPixel];
        if (m_bytesPerPixel == 1) {
            p[0] = rgb & 0xFF;
            return;
        }
        p[0] = rgb & 0xFF;
        p[1] = (rgb >> 8) & 0xFF;
        p[2] = (rgb >> 16) & 0xFF;
        if (m_bytesPerPixel == 4)
            p[3] = alpha;
    }
    uint32_t pixel(int x, int y) const {
        const uint8_t* p = &m_bits[(size_t)y * m_stride + (size_t)x * m_bytesPerPixel];
        if (m_bytesPerPixel == 1)
            return p[0];
        return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }

private:
    int m_width, m_height, m_bytesPerPixel, m_stride;
    std::vector<uint8_t> m_bits;
    HDIB m_dib;
};
