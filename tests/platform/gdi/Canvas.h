// A memory device context over a 32-bit top-down DIB section, for pixel-exact tests. When
// the running test has failed, the canvas writes its pixels to a PNG in the test temp
// folder on destruction so the picture can be looked at.
#pragma once

#include <string>
#include <vector>

#include "gdi/WinGdi.h"

class Canvas {
public:
    Canvas(int width, int height, COLORREF background = RGB(0, 0, 0));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC dc() const { return m_dc; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    // The pixel as a COLORREF, read from the bitmap's memory.
    COLORREF at(int x, int y) const;
    std::vector<COLORREF> snapshot() const;
    // Fills every pixel with a colour depending on its position, so that lost or moved
    // pixels show.
    void pattern();
    bool savePng(const std::string& path) const;

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    uint32_t* m_bits = nullptr;
};

struct Pixel {
    int x;
    int y;
    bool operator==(const Pixel& o) const { return x == o.x && y == o.y; }
    bool operator<(const Pixel& o) const { return y != o.y ? y < o.y : x < o.x; }
};
std::string toString(const std::vector<Pixel>& pixels);

// The pixels that differ from a snapshot taken before.
std::vector<Pixel> changedSince(const Canvas& canvas, const std::vector<COLORREF>& before);
// The pixels of a given colour.
std::vector<Pixel> pixelsOf(const Canvas& canvas, COLORREF color);

// Writes 0x00RRGGBB pixels (top row first) to a PNG file.
bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              int strideBytes);
