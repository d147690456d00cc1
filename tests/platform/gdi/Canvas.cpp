/*
 * Implements the test canvas: a 32-bit top-down DIB section selected into a memory context, whose
 * pixel memory is read and written directly to check drawing exactly. Free helpers list the pixels
 * that changed or that match a colour, and write pixels to a PNG. If the test has failed by the
 * time a canvas is destroyed, its pixels go to a PNG in the test temp folder, named from the test
 * and a running count.
 */
#include "Canvas.h"

#include <cstdio>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>
#include <png.h>

namespace {

std::string failureDumpPath() {
    // The count keeps several canvases of one run from overwriting each other's file. Slashes, as
    // found in parameterised test names, are replaced so the name stays a single file name.
    static int counter = 0;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a running test there is no test info, so "canvas" is used as the name.
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "canvas";
    for (char& c : name)
        if (c == '/')
            c = '_';
    return ::testing::TempDir() + name + "_" + std::to_string(counter++) + ".png";
}

}  // namespace

Canvas::Canvas(int width, int height, COLORREF background) : m_width(width), m_height(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down: row 0 first in memory
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    m_dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    // CreateDIBSection hands back the pixel memory, which at() and pattern() use directly.
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    // The previous object is kept so it can be selected back before the bitmap is deleted.
    m_old = SelectObject(m_dc, m_bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, width, height};
    FillRect(m_dc, &all, brush);
    DeleteObject(brush);
}

Canvas::~Canvas() {
    if (::testing::Test::HasFailure()) {
        std::string path = failureDumpPath();
        if (savePng(path))
            std::fprintf(stderr, "canvas written to %s\n", path.c_str());
    }
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

COLORREF Canvas::at(int x, int y) const {
    // DIB pixels are 0x00RRGGBB, while COLORREF keeps red in the lowest byte, so the channels are
    // reordered. For example, 0x00123456 becomes RGB(0x12, 0x34, 0x56).
    uint32_t p = m_bits[size_t(y) * size_t(m_width) + size_t(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

std::vector<COLORREF> Canvas::snapshot() const {
    std::vector<COLORREF> out;
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            out.push_back(at(x, y));
    return out;
}

void Canvas::pattern() {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            m_bits[size_t(y) * size_t(m_width) + size_t(x)] =
                uint32_t((x * 37 + y * 11) & 0xFF) << 16 | uint32_t((x * 5 + y * 71) & 0xFF) << 8 |
                uint32_t((x ^ y) * 13 & 0xFF);
}

bool Canvas::savePng(const std::string& path) const {
    // Rows are m_width * 4 bytes apart, the DIB's row size.
    return m_bits && writePng(path, m_bits, m_width, m_height, m_width * 4);
}

std::string toString(const std::vector<Pixel>& pixels) {
    std::ostringstream s;
    for (const Pixel& p : pixels)
        s << "(" << p.x << "," << p.y << ") ";
    return s.str();
}

std::vector<Pixel> changedSince(const Canvas& canvas, const std::vector<COLORREF>& before) {
    std::vector<Pixel> out;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.at(x, y) != before[size_t(y) * size_t(canvas.width()) + size_t(x)])
                out.push_back(Pixel{x, y});
    return out;
}

std::vector<Pixel> pixelsOf(const Canvas& canvas, COLORREF color) {
    std::vector<Pixel> out;
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.at(x, y) == color)
                out.push_back(Pixel{x, y});
    return out;
}

bool writePng(const std::string& path, const uint32_t* pixels, int width, int height,
              int strideBytes) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_byte> row(size_t(width) * 3);
    // libpng reports errors by a longjmp back to this point. The structs are destroyed here, and
    // the file is closed by its owner.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = reinterpret_cast<const uint32_t*>(
            reinterpret_cast<const uint8_t*>(pixels) + ptrdiff_t(y) * strideBytes);
        for (int x = 0; x < width; ++x) {
            // Each pixel's red, green and blue bytes become one RGB triple in the PNG row.
            row[size_t(x) * 3] = png_byte(src[x] >> 16);
            row[size_t(x) * 3 + 1] = png_byte(src[x] >> 8);
            row[size_t(x) * 3 + 2] = png_byte(src[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
