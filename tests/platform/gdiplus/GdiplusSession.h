// Test support: a GDI+ session per test, bitmaps filled with generated pixels, and the
// encoder CLSIDs by MIME type.
#pragma once

#include "gdiplus/GdiPlusFlat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Starts GDI+ for one test and shuts it down afterwards.
class GdiplusSession : public ::testing::Test {
protected:
    void SetUp() override {
        Gdiplus::GdiplusStartupInput input;
        ASSERT_EQ(Gdiplus::GdiplusStartup(&m_token, &input, nullptr), Gdiplus::Ok);
    }
    void TearDown() override { Gdiplus::GdiplusShutdown(m_token); }

private:
    ULONG_PTR m_token = 0;
};

// Disposes a bitmap at the end of a scope.
class BitmapOwner {
public:
    explicit BitmapOwner(Gdiplus::GpBitmap* bitmap = nullptr) : m_bitmap(bitmap) {}
    ~BitmapOwner() {
        if (m_bitmap)
            Gdiplus::GdipDisposeImage(m_bitmap);
    }
    BitmapOwner(const BitmapOwner&) = delete;
    BitmapOwner& operator=(const BitmapOwner&) = delete;
    Gdiplus::GpBitmap* get() const { return m_bitmap; }
    Gdiplus::GpBitmap** out() { return &m_bitmap; }

private:
    Gdiplus::GpBitmap* m_bitmap;
};

// Generated picture bytes: rows of stride bytes, top row first. Every byte differs from
// its neighbours, so swapped channels or shifted rows show.
struct PixelBuffer {
    int width = 0;
    int height = 0;
    int stride = 0;
    Gdiplus::PixelFormat format = 0;
    std::vector<uint8_t> bytes;

    const uint8_t* row(int y) const { return bytes.data() + size_t(stride) * size_t(y); }
};

enum class Pattern { Busy, Smooth, FewColours };

PixelBuffer makePixels(Gdiplus::PixelFormat format, int width, int height, Pattern pattern);

// A GDI+-allocated bitmap holding the buffer's pixels (copied in through a write lock).
// 8-bit bitmaps get palette (or keep GDI+'s default when it is empty).
Gdiplus::GpBitmap* makeBitmap(const PixelBuffer& pixels, const std::vector<Gdiplus::ARGB>& palette);

// The 256-entry grey ramp with alpha 0 and the grey-scale flag, as image code passes it.
std::vector<Gdiplus::ARGB> greyRamp();

// The CLSID of the encoder with this MIME type; fails the test when there is none.
CLSID encoderFor(const std::u16string& mimeType);

// UTF-8 path to the UTF-16 the flat calls take.
std::u16string widePath(const std::string& path);
