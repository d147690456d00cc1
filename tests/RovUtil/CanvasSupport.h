// A device context over pixels the test owns, and a comparison that names the pixels that
// differ from what was expected.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "gdi/SoftwareDc.h"

// Framebuffer pixels are 0x00RRGGBB; colours are given as COLORREF 0x00BBGGRR.
inline uint32_t framebufferColour(COLORREF c) {
    return (uint32_t)GetRValue(c) << 16 | (uint32_t)GetGValue(c) << 8 | GetBValue(c);
}

class TestCanvas {
public:
    TestCanvas(int width, int height, uint32_t background = 0x00405060)
        : m_width(width),
          m_height(height),
          m_pixels((size_t)width * height, background),
          m_dc(gdiCreateFramebufferDc(m_pixels.data(), width, height, width * 4)) {}
    ~TestCanvas() { gdiDestroyDc(m_dc); }
    TestCanvas(const TestCanvas&) = delete;
    TestCanvas& operator=(const TestCanvas&) = delete;

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    uint32_t at(int x, int y) const { return m_pixels[(size_t)y * m_width + x]; }
    void set(int x, int y, uint32_t v) { m_pixels[(size_t)y * m_width + x] = v; }
    const std::vector<uint32_t>& pixels() const { return m_pixels; }

    // Empty when every pixel is as expected; else the first differing pixels, for the log.
    std::string mismatches(const std::function<uint32_t(int x, int y)>& expected) const {
        std::string report;
        int count = 0;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                uint32_t want = expected(x, y), got = at(x, y);
                if (want == got)
                    continue;
                if (++count <= 12) {
                    char line[96];
                    snprintf(line, sizeof line, "(%d, %d): expected %06X, got %06X\n", x, y, want,
                             got);
                    report += line;
                }
            }
        }
        if (count > 12)
            report += "... " + std::to_string(count) + " pixels differ\n";
        return report;
    }

private:
    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
    HDC m_dc;
};
