/*
 * Keeps a bitmap's pixels, either owned and zero-filled or in a caller's buffer given by scan0 and
 * stride, along with a palette for indexed formats and at most one active lock. create validates
 * the sizes and sets the pixel storage. lockBits copies the requested rectangle, converted to the
 * requested format, into a lock buffer or the caller's buffer, and unlockBits copies it back for
 * write locks before clearing the lock. Rows convert through a Rgba16 line whenever the two
 * formats differ.
 */
#include "BitmapObject.h"

#include "PixelLayout.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

using namespace Gdiplus;

namespace gdiplus {

namespace {

constexpr UINT MaxPaletteEntries = 256;

// An 8-bit bitmap starts with the platform's kind of halftone palette: a 6 x 6 x 6 colour
// cube followed by a ramp of greys, all opaque.
void fillHalftonePalette(std::vector<ARGB>& palette) {
    // The cube steps each channel by 51, giving 0, 51 … 255 (216 entries). The grey ramp fills the
    // remaining 40 entries with (i + 1) * 255 / 41, running from 6 up to 248, so black and white,
    // already in the cube, are not repeated.
    palette.clear();
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.push_back(0xff000000u | ARGB(r * 51) << 16 | ARGB(g * 51) << 8 |
                                  ARGB(b * 51));
    for (int i = 0; palette.size() < MaxPaletteEntries; ++i) {
        ARGB v = ARGB((i + 1) * 255 / 41);
        palette.push_back(0xff000000u | v << 16 | v << 8 | v);
    }
}

// Copies w pixels of the rows of one layout into another, converting when formats differ.
void copyRows(const uint8_t* src, ptrdiff_t srcStride, PixelFormat srcFormat, uint8_t* dst,
              ptrdiff_t dstStride, PixelFormat dstFormat, int w, int h,
              const std::vector<ARGB>& palette) {
    // With equal formats the rows are copied byte for byte; either stride may be negative for
    // bottom-up rows.
    if (srcFormat == dstFormat) {
        size_t bytes = size_t(w) * size_t(*bytesPerPixel(srcFormat));
        for (int y = 0; y < h; ++y)
            std::memcpy(dst + y * dstStride, src + y * srcStride, bytes);
        return;
    }
    // The palette is only needed to decode an indexed source row.
    std::vector<Rgba16> line(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        decodeRow(srcFormat, src + y * srcStride, w, palette.data(), unsigned(palette.size()),
                  line.data());
        encodeRow(dstFormat, line.data(), w, dst + y * dstStride);
    }
}

}  // namespace

Status BitmapObject::create(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                            std::unique_ptr<BitmapObject>* out) {
    // paddedRowBytes yields no value for a format it cannot lay out, and such a format is
    // rejected.
    auto rowBytes = paddedRowBytes(format, width);
    if (width <= 0 || height <= 0 || !rowBytes)
        return InvalidParameter;
    // Like the platform, a bitmap's pixels must fit in 2 GB; larger requests are refused
    // rather than attempted.
    if (uint64_t(*rowBytes) * uint64_t(height) > uint64_t(std::numeric_limits<INT>::max()))
        return InvalidParameter;
    std::unique_ptr<BitmapObject> bitmap(new (std::nothrow) BitmapObject(width, height, format));
    if (!bitmap)
        return OutOfMemory;
    if (scan0) {
        size_t used = size_t(width) * size_t(*bytesPerPixel(format));
        // A caller's buffer needs a nonzero stride that is a multiple of 4 and at least width ×
        // bytes per pixel in absolute value, so negative (bottom-up) strides pass. Adding
        // INT64_C(0) keeps std::abs from overflowing on INT_MIN.
        if (stride == 0 || stride % 4 != 0 || size_t(std::abs(INT64_C(0) + stride)) < used)
            return InvalidParameter;
        bitmap->m_scan0 = scan0;
        bitmap->m_stride = stride;
    } else {
        try {
            bitmap->m_ownPixels.assign(*rowBytes * size_t(height), 0);
        } catch (const std::bad_alloc&) {
            return OutOfMemory;
        } catch (const std::length_error&) {
            return OutOfMemory;
        }
        bitmap->m_scan0 = bitmap->m_ownPixels.data();
        bitmap->m_stride = ptrdiff_t(*rowBytes);
    }
    // Indexed bitmaps, whether in owned or caller memory, start with the halftone palette.
    if (IsIndexedPixelFormat(format)) {
        fillHalftonePalette(bitmap->m_palette);
        bitmap->m_paletteFlags = PaletteFlagsHalftone;
    }
    *out = std::move(bitmap);
    return Ok;
}

// The size is two UINTs (Flags, Count) plus the entries, with a floor of sizeof(ColorPalette). For
// example, 256 entries give 8 + 1024 = 1032 bytes.
INT BitmapObject::paletteBytes() const {
    // A palette without entries still has the size of the structure.
    INT bytes = INT(2 * sizeof(UINT) + m_palette.size() * sizeof(ARGB));
    return bytes < INT(sizeof(ColorPalette)) ? INT(sizeof(ColorPalette)) : bytes;
}

Status BitmapObject::getPalette(ColorPalette* palette, INT size) const {
    if (!palette || size < paletteBytes())
        return InvalidParameter;
    palette->Flags = m_paletteFlags;
    palette->Count = UINT(m_palette.size());
    // Entries is declared with one element; the caller's buffer holds Count of them.
    if (!m_palette.empty())
        std::memcpy(reinterpret_cast<uint8_t*>(palette) + offsetof(ColorPalette, Entries),
                    m_palette.data(), m_palette.size() * sizeof(ARGB));
    return Ok;
}

// Accepts 1 to 256 entries and takes the flags as given; the pixel format is not changed.
Status BitmapObject::setPalette(const ColorPalette* palette) {
    if (!palette || palette->Count == 0 || palette->Count > MaxPaletteEntries)
        return InvalidParameter;
    const auto* entries =
        reinterpret_cast<const uint8_t*>(palette) + offsetof(ColorPalette, Entries);
    m_palette.resize(palette->Count);
    std::memcpy(m_palette.data(), entries, palette->Count * sizeof(ARGB));
    m_paletteFlags = palette->Flags;
    return Ok;
}

Status BitmapObject::lockBits(const GpRect* rect, UINT flags, PixelFormat format,
                              BitmapData* data) {
    if (!data)
        return InvalidParameter;
    // Only one lock may be active at a time; a second lockBits before unlockBits gets WrongState.
    if (m_lock.active)
        return WrongState;
    const UINT known = ImageLockModeRead | ImageLockModeWrite | ImageLockModeUserInputBuf;
    if ((flags & known) != flags || !(flags & (ImageLockModeRead | ImageLockModeWrite)))
        return InvalidParameter;
    Rect r = rect ? *rect : Rect(0, 0, m_width, m_height);
    // The bounds are written as Width > m_width - X so that X + Width cannot overflow.
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.Width > m_width - r.X ||
        r.Height > m_height - r.Y)
        return InvalidParameter;
    // Pixels convert between the direct formats; nothing converts into an indexed one.
    auto rowBytes = paddedRowBytes(format, r.Width);
    if (!rowBytes || (format != m_format && IsIndexedPixelFormat(format)))
        return InvalidParameter;

    Lock lock;
    lock.rect = r;
    lock.flags = flags;
    lock.format = format;
    if (flags & ImageLockModeUserInputBuf) {
        size_t used = size_t(r.Width) * size_t(*bytesPerPixel(format));
        // A caller's lock buffer is checked only for a non-null Scan0 and a large enough absolute
        // stride.
        if (!data->Scan0 || size_t(std::abs(INT64_C(0) + data->Stride)) < used)
            return InvalidParameter;
        lock.scan0 = static_cast<uint8_t*>(data->Scan0);
        lock.stride = data->Stride;
    } else {
        try {
            lock.buffer.assign(*rowBytes * size_t(r.Height), 0);
        } catch (const std::bad_alloc&) {
            return OutOfMemory;
        }
        lock.scan0 = lock.buffer.data();
        lock.stride = ptrdiff_t(*rowBytes);
    }
    // A write-only lock of GDI+'s own buffer starts from the current pixels, so that pixels
    // the caller leaves alone come back unchanged.
    bool fill = (flags & ImageLockModeRead) || !(flags & ImageLockModeUserInputBuf);
    // Only a write-only lock into the caller's buffer skips the fill, since that buffer already
    // holds the pixels to be written.
    if (fill) {
        const uint8_t* src = row(r.Y) + ptrdiff_t(r.X) * *bytesPerPixel(m_format);
        copyRows(src, m_stride, m_format, lock.scan0, lock.stride, format, r.Width, r.Height,
                 m_palette);
    }
    m_lock = std::move(lock);
    m_lock.active = true;  // a moved vector keeps its storage, so scan0 stays valid

    data->Width = UINT(r.Width);
    data->Height = UINT(r.Height);
    data->Stride = INT(m_lock.stride);
    data->PixelFormat = format;
    data->Scan0 = m_lock.scan0;
    data->Reserved = 0;
    return Ok;
}

Status BitmapObject::unlockBits(BitmapData* data) {
    if (!data)
        return InvalidParameter;
    if (!m_lock.active)
        return WrongState;
    // A read-only lock discards whatever the caller changed; a write lock converts back from the
    // lock's format to the bitmap's.
    if (m_lock.flags & ImageLockModeWrite) {
        const Rect& r = m_lock.rect;
        uint8_t* dst = row(r.Y) + ptrdiff_t(r.X) * *bytesPerPixel(m_format);
        copyRows(m_lock.scan0, m_lock.stride, m_lock.format, dst, m_stride, m_format, r.Width,
                 r.Height, m_palette);
    }
    // Resetting the lock frees its buffer and allows the next lockBits; data is only checked for
    // null.
    m_lock = Lock();
    return Ok;
}

}  // namespace gdiplus
