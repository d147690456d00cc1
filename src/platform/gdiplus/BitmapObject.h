// A GDI+ bitmap: pixels it owns or borrows, a palette, and at most one lock.
#pragma once

#include "gdiplus/GdiPlusFlat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace gdiplus {

class BitmapObject final : public Gdiplus::GpBitmap {
public:
    // Validates the arguments of GdipCreateBitmapFromScan0 and builds the bitmap.
    static Gdiplus::Status create(INT width, INT height, INT stride, Gdiplus::PixelFormat format,
                                  BYTE* scan0, std::unique_ptr<BitmapObject>* out);

    BitmapObject(const BitmapObject&) = delete;
    BitmapObject& operator=(const BitmapObject&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    Gdiplus::PixelFormat format() const { return m_format; }
    const uint8_t* row(int y) const { return m_scan0 + ptrdiff_t(y) * m_stride; }
    uint8_t* row(int y) { return m_scan0 + ptrdiff_t(y) * m_stride; }

    const std::vector<Gdiplus::ARGB>& palette() const { return m_palette; }
    UINT paletteFlags() const { return m_paletteFlags; }
    INT paletteBytes() const;
    Gdiplus::Status getPalette(Gdiplus::ColorPalette* palette, INT size) const;
    Gdiplus::Status setPalette(const Gdiplus::ColorPalette* palette);

    bool locked() const { return m_lock.active; }
    Gdiplus::Status lockBits(const Gdiplus::GpRect* rect, UINT flags, Gdiplus::PixelFormat format,
                             Gdiplus::BitmapData* data);
    Gdiplus::Status unlockBits(Gdiplus::BitmapData* data);

private:
    BitmapObject(int width, int height, Gdiplus::PixelFormat format)
        : m_width(width), m_height(height), m_format(format) {}

    int m_width;
    int m_height;
    Gdiplus::PixelFormat m_format;
    std::vector<uint8_t> m_ownPixels;  // empty when the pixels are the caller's
    uint8_t* m_scan0 = nullptr;        // top row
    ptrdiff_t m_stride = 0;            // negative for bottom-up caller memory

    std::vector<Gdiplus::ARGB> m_palette;
    UINT m_paletteFlags = 0;

    struct Lock {
        bool active = false;
        Gdiplus::Rect rect;
        UINT flags = 0;
        Gdiplus::PixelFormat format = 0;
        std::vector<uint8_t> buffer;  // unused with ImageLockModeUserInputBuf
        uint8_t* scan0 = nullptr;
        ptrdiff_t stride = 0;
    } m_lock;
};

}  // namespace gdiplus
