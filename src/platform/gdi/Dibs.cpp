// Device-independent bitmaps: painting them, DIB sections and reading bitmaps back.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PixelSource.h"

namespace gdi {

namespace {

// Widths beyond this are refused so that every row offset stays far inside 64 bits.
constexpr int64_t MaxDibSide = int64_t(1) << 28;

// Holds what parseDib reads from a header plus the row geometry. height is stored as a magnitude
// and topDown keeps the sign, so pointRows can choose the row direction later.
struct DibLayout {
    PixelSource pixels;  // format, palette and masks; rows set per call
    int64_t width = 0;
    int64_t height = 0;  // magnitude
    bool topDown = false;
    int64_t rowBytes = 0;
};

// Copies three 32-bit masks (12 bytes) into masks and returns false when all three are zero, which
// parseDib treats as an unusable header.
bool readMasks(const BITMAPINFO* info, DWORD headerSize, uint32_t masks[3]) {
    const uint8_t* base = reinterpret_cast<const uint8_t*>(info);
    // A 40-byte header is followed by the masks; later headers hold them at offset 40.
    std::memcpy(masks, base + (headerSize >= 52 ? 40 : headerSize), 12);
    return masks[0] | masks[1] | masks[2];
}

// Fills out[0..entries) from the colour table that follows the header. With DIB_PAL_COLORS each
// entry is a 16-bit index into the context's selected palette; an index outside that palette, or a
// missing context or palette, leaves out[i] as it was. Otherwise entries are blue, green, red
// bytes, 3 apart for a core header and 4 apart otherwise, packed as 0x00RRGGBB.
void readPalette(const BITMAPINFO* info, DWORD headerSize, int entries, bool core, UINT usage,
                 const Dc* dc, uint32_t* out) {
    const uint8_t* table = reinterpret_cast<const uint8_t*>(info) + headerSize;
    for (int i = 0; i < entries; ++i) {
        if (usage == DIB_PAL_COLORS) {
            WORD index;
            std::memcpy(&index, table + i * 2, 2);
            const Palette* pal = dc ? dc->state.palette.get() : nullptr;
            if (pal && index < pal->entries.size()) {
                const PALETTEENTRY& e = pal->entries[index];
                out[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
            }
            continue;
        }
        const uint8_t* q = table + i * (core ? 3 : 4);
        out[i] = (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
    }
}

// Accepts a header exactly BITMAPCOREHEADER's size, or one at least BITMAPINFOHEADER's size; sizes
// in between fail. Core headers have no compression or colour-count fields, so they keep BI_RGB
// and a full colour table. Returns false for null info, an unknown usage, a non-positive or
// oversized side, an unknown depth or compression, or all-zero masks.
bool parseDib(const BITMAPINFO* info, UINT usage, const Dc* dc, DibLayout& out) {
    if (!info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS))
        return false;
    const DWORD headerSize = info->bmiHeader.biSize;
    int64_t width, height;
    int bpp;
    DWORD compression = BI_RGB;
    DWORD used = 0;
    const bool core = headerSize == sizeof(BITMAPCOREHEADER);
    if (core) {
        const auto* h = reinterpret_cast<const BITMAPCOREHEADER*>(info);
        width = h->bcWidth;
        height = h->bcHeight;
        bpp = h->bcBitCount;
    } else if (headerSize >= sizeof(BITMAPINFOHEADER)) {
        width = info->bmiHeader.biWidth;
        height = info->bmiHeader.biHeight;
        bpp = info->bmiHeader.biBitCount;
        compression = info->bmiHeader.biCompression;
        used = info->bmiHeader.biClrUsed;
    } else {
        return false;
    }
    // A negative height marks a top-down picture: -100 gives topDown with height 100.
    out.topDown = height < 0;
    out.width = width;
    out.height = height < 0 ? -height : height;
    if (out.width <= 0 || out.height <= 0 || out.width > MaxDibSide || out.height > MaxDibSide)
        return false;
    // Rows are padded to 32 bits: width 3 at 24 bpp gives ((72 + 31) / 32) * 4 = 12 bytes.
    out.rowBytes = ((out.width * bpp + 31) / 32) * 4;
    PixelSource& p = out.pixels;
    // Masked formats need no colour table, so they return here.
    if (compression == BI_BITFIELDS && (bpp == 16 || bpp == 32) && !core) {
        if (!readMasks(info, headerSize, p.masks))
            return false;
        p.format = bpp == 16 ? SourceFormat::Masks16 : SourceFormat::Masks32;
        return true;
    }
    // Apart from bitfields, only uncompressed pictures are handled; any other encoding fails here.
    if (compression != BI_RGB)
        return false;
    // Direct-colour depths return from inside the switch; only 1, 4 and 8 bpp break out to read a
    // palette below.
    switch (bpp) {
    case 1: p.format = SourceFormat::Pal1; break;
    case 4: p.format = SourceFormat::Pal4; break;
    case 8: p.format = SourceFormat::Pal8; break;
    case 16:  // 5 bits each of red, green and blue
        p.format = SourceFormat::Masks16;
        p.masks[0] = 0x7C00;
        p.masks[1] = 0x03E0;
        p.masks[2] = 0x001F;
        return true;
    case 24: p.format = SourceFormat::Bgr24; return true;
    case 32: p.format = SourceFormat::Xrgb32; return true;
    default: return false;
    }
    const int full = 1 << bpp;
    // A biClrUsed of 0, or one above 2^bpp, means a full table. At 4 bpp a count of 0 or 20 reads
    // 16 entries, and a count of 5 reads 5.
    const int entries = used == 0 || used > DWORD(full) ? full : int(used);
    readPalette(info, headerSize, entries, core, usage, dc, p.palette);
    return true;
}

// Points the source at `rows` rows of bits, its row 0 being the top one as displayed.
void pointRows(DibLayout& dib, const void* bits, int64_t rows) {
    const uint8_t* base = static_cast<const uint8_t*>(bits);
    // A top-down picture is stored in display order. A bottom-up one starts at its last stored row
    // and walks backwards, so source row 0 is the displayed top either way.
    if (dib.topDown) {
        dib.pixels.top = base;
        dib.pixels.stride = ptrdiff_t(dib.rowBytes);
    } else {
        dib.pixels.top = base + (rows - 1) * dib.rowBytes;
        dib.pixels.stride = -ptrdiff_t(dib.rowBytes);
    }
    dib.pixels.width = dib.width;
    dib.pixels.height = rows;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// Copies part of a DIB onto the context unscaled with SRCCOPY. The bits may cover only a band of
// scan lines. Returns the number of scan lines the band supplied, clamped to the picture, or 0 on
// failure.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage) {
    std::shared_ptr<Dc> d = findDc(dc);
    DibLayout dib;
    if (!d || !bits || lines == 0 || !parseDib(info, usage, d.get(), dib))
        return 0;
    const int64_t h = dib.height;
    if (int64_t(startScan) >= h)
        return 0;
    // The bits hold scan lines startScan .. startScan + n - 1, counted from the picture's
    // bottom row; for a top-down picture the first of them in memory is the highest.
    const int64_t n = std::min<int64_t>(lines, h - startScan);
    pointRows(dib, bits, n);
    const int64_t bandTop = h - startScan - n;  // the band's first row, counted from the top
    // The source point counts from the picture's bottom row, whichever way it is stored.
    const int64_t srcTop = h - int64_t(ySrc) - int64_t(height);
    // The source rectangle moves from picture rows to band rows. With h 100, startScan 0 and every
    // line, bandTop is 0, and ySrc 0 with height 10 gives srcTop 90, the bottom ten display rows.
    blit(*d, BlitRect{xDest, yDest, int64_t(width), int64_t(height)}, dib.pixels,
         BlitRect{xSrc, srcTop - bandTop, int64_t(width), int64_t(height)}, SRCCOPY);
    // The count is the band's lines, not the number of rows actually drawn.
    return int(n);
}

// Stretches a rectangle of a whole DIB onto the context with raster operation rop. On success it
// returns the magnitude of the source height, capped at INT32_MAX; it returns 0 on failure. A zero
// size in either rectangle fails.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop) {
    std::shared_ptr<Dc> d = findDc(dc);
    DibLayout dib;
    if (!d || !bits || !parseDib(info, usage, d.get(), dib) || destWidth == 0 || destHeight == 0 ||
        srcWidth == 0 || srcHeight == 0)
        return 0;
    // Unlike SetDIBitsToDevice, the bits here hold the whole picture.
    pointRows(dib, bits, dib.height);
    BlitRect from{xSrc, ySrc, srcWidth, srcHeight};
    if (!dib.topDown) {
        // A bottom-up picture counts source rows from its bottom row: turn the rectangle
        // into display rows, keeping which end maps to the destination's top.
        const int64_t h = dib.height;
        // Example: h 100, ySrc 10 and srcHeight 20 cover rows 10..29 from the bottom, which are
        // display rows 89..70, so from.y is 70.
        if (srcHeight > 0) {
            from.y = h - int64_t(ySrc) - srcHeight;
        } else {
            // With a negative height the rectangle runs upward from from.y. ySrc 29 and srcHeight
            // -20 cover the same rows 10..29 from the bottom: lo is 10 and from.y is 89, the
            // lowest display row.
            const int64_t lo = int64_t(ySrc) + srcHeight + 1;
            from.y = h - lo - 1;
        }
    }
    BlitRect to{xDest, yDest, destWidth, destHeight};
    const int lines = int(std::min<int64_t>(std::abs(int64_t(srcHeight)), INT32_MAX));
    // A raster operation that ignores the source goes through StretchBlt on this same context with
    // no source. The bits and header were still checked above, so they must be valid even then.
    if (!ropUsesSource(rop)) {
        HDC self = static_cast<HDC>(d->handle);
        return StretchBlt(self, xDest, yDest, destWidth, destHeight, nullptr, 0, 0, 0, 0, rop)
                   ? lines
                   : 0;
    }
    blit(*d, to, dib.pixels, from, rop);
    return lines;
}

namespace {

// Builds a zero-filled bitmap that owns its pixels, 24 or 32 bpp as the header says, with a
// surface over them oriented as pointRows does: top-down when biHeight is negative. A side above
// 65536, or more than 2^28 pixels in all, gives nullptr.
std::shared_ptr<Bitmap> makeDibSection(const BITMAPINFOHEADER& h) {
    const int64_t w = h.biWidth, rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (w <= 0 || rows <= 0 || w > 65536 || rows > 65536 || w * rows > (int64_t(1) << 28))
        return nullptr;
    const bool is24 = h.biBitCount == 24;
    const int64_t rowBytes = ((w * h.biBitCount + 31) / 32) * 4;
    auto bmp = std::make_shared<Bitmap>();
    bmp->isDibSection = true;
    bmp->dibHeader = h;
    // The stored header is normalised: its size becomes that of BITMAPINFOHEADER whatever the
    // caller passed, and its image size becomes the padded row size times the rows.
    bmp->dibHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmp->dibHeader.biSizeImage = DWORD(rowBytes * rows);
    bmp->storage.assign(size_t(rowBytes * rows), 0);
    Surface& s = bmp->surface;
    s.width = int(w);
    s.height = int(rows);
    s.format = is24 ? PixelFormat::Bgr24 : PixelFormat::Xrgb32;
    if (h.biHeight < 0) {
        s.top = bmp->storage.data();
        s.stride = ptrdiff_t(rowBytes);
    } else {
        s.top = bmp->storage.data() + (rows - 1) * rowBytes;
        s.stride = -ptrdiff_t(rowBytes);
    }
    return bmp;
}

}  // namespace

// Accepts only uncompressed 24- and 32-bit pictures with no file-mapping section. On success *bits
// points into the bitmap's own storage, which the caller writes directly; that pointer is valid
// only while the Bitmap lives.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    // Cleared first so that each failure path below leaves *bits null.
    if (bits)
        *bits = nullptr;
    if (!info || section || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        info->bmiHeader.biCompression != BI_RGB ||
        (info->bmiHeader.biBitCount != 24 && info->bmiHeader.biBitCount != 32))
        return nullptr;
    std::shared_ptr<Bitmap> bmp = makeDibSection(info->bmiHeader);
    if (!bmp)
        return nullptr;
    if (bits)
        *bits = bmp->storage.data();
    return static_cast<HBITMAP>(registerObject(bmp));
}

// Makes a 32-bit bitmap of the given size. An unknown context or a negative side gives nullptr.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!findDc(dc) || width < 0 || height < 0)
        return nullptr;
    // The platform hands out its 1 x 1 stock bitmap for an empty size.
    if (width == 0 || height == 0)
        return static_cast<HBITMAP>(stockBitmap()->handle);
    std::shared_ptr<Bitmap> bmp = makeBitmap32(width, height);
    return bmp ? static_cast<HBITMAP>(registerObject(bmp)) : nullptr;
}

// Accepts only one plane of 32 bits per pixel.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    if (planes != 1 || bitsPerPixel != 32)
        return nullptr;
    std::shared_ptr<Bitmap> bmp = makeBitmap32(width, height);
    if (!bmp)
        return nullptr;
    // Copies the whole storage size, so bits must hold at least that many bytes.
    if (bits)
        std::memcpy(bmp->storage.data(), bits, bmp->storage.size());
    return static_cast<HBITMAP>(registerObject(bmp));
}

// Reads a bitmap back as 24- or 32-bit rows. With bits null it only fills in the header and
// returns the height. With bits it copies up to lines scan lines from startScan, counted from the
// bottom, and returns how many it copied.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage) {
    std::shared_ptr<Bitmap> bmp = findBitmap(bitmap);
    if (!findDc(dc) || !bmp || !info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER))
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    const Surface& s = bmp->surface;
    // A zero bit count with no buffer asks for the bitmap's own description: DIB sections report
    // their stored depth and other bitmaps report 32.
    if (!bits && h.biBitCount == 0) {
        // Describe the bitmap.
        h.biWidth = s.width;
        h.biHeight = s.height;
        h.biPlanes = 1;
        h.biBitCount = bmp->isDibSection ? bmp->dibHeader.biBitCount : 32;
        h.biCompression = BI_RGB;
    }
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return 0;
    const int64_t rowBytes = ((int64_t(s.width) * h.biBitCount + 31) / 32) * 4;
    // biSizeImage is the whole bitmap's size, whatever startScan and lines ask for.
    h.biSizeImage = DWORD(rowBytes * s.height);
    if (!bits)
        return s.height;
    // The caller's width must equal the bitmap's. The sign of the caller's biHeight picks the row
    // order of the output.
    if (h.biWidth != s.width || startScan >= UINT(s.height))
        return 0;
    const bool topDown = h.biHeight < 0;
    const int64_t n = std::min<int64_t>(lines, int64_t(s.height) - startScan);
    std::vector<uint32_t> row(size_t(s.width));
    for (int64_t k = 0; k < n; ++k) {
        // Scan line startScan + k counts from the bottom; top-down rows are stored highest first.
        const int64_t scan = topDown ? startScan + n - 1 - k : startScan + k;
        readRow(s, 0, int(s.height - 1 - scan), row.data(), s.width);
        uint8_t* out = static_cast<uint8_t*>(bits) + k * rowBytes;
        for (int x = 0; x < s.width; ++x) {
            uint32_t v = row[size_t(x)];
            if (h.biBitCount == 32) {
                std::memcpy(out + x * 4, &v, 4);
            } else {
                out[x * 3] = uint8_t(v);
                out[x * 3 + 1] = uint8_t(v >> 8);
                out[x * 3 + 2] = uint8_t(v >> 16);
            }
        }
        // The pad bytes after the last pixel are zeroed, so each row is written in full.
        std::memset(out + int64_t(s.width) * (h.biBitCount / 8), 0,
                    size_t(rowBytes - int64_t(s.width) * (h.biBitCount / 8)));
    }
    return int(n);
}
