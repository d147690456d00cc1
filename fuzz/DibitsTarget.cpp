// SetDIBitsToDevice and StretchDIBits with any header, colour table, masks, rectangle and
// raster operation, onto memory contexts of either pixel format. The caller's memory is sized
// exactly as the platform documents it (the header, its colour table or masks, and the scan
// lines), so that any read beyond is caught.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "MemoryCanvas.h"
#include "gdi/WinGdi.h"

namespace {

constexpr int64_t MaxBitsBytes = 1 << 20;

DWORD headerSize(FuzzInput& in) {
    static const DWORD sizes[] = {12, 40, 40, 40, 52, 56, 64, 108, 124, 16};
    const uint8_t pick = in.byte();
    return pick < 0xF0 ? sizes[pick % (sizeof sizes / sizeof sizes[0])] : in.byte();
}

struct Dib {
    std::vector<uint8_t> info;  // header, then colour table or masks
    bool core = false;
    int64_t width = 0, height = 0;  // height as stored (negative: top-down)
    int bitCount = 0;
    DWORD compression = BI_RGB;
    int64_t rowBytes = 0;

    const BITMAPINFO* bitmapInfo() const {
        return reinterpret_cast<const BITMAPINFO*>(info.data());
    }
};

Dib makeDib(FuzzInput& in, UINT usage) {
    Dib dib;
    const DWORD size = headerSize(in);
    std::string_view raw = in.bytes(size);
    std::vector<uint8_t> header(std::max<DWORD>(size, 4), 0);
    std::memcpy(header.data(), raw.data(), raw.size());
    std::memcpy(header.data(), &size, 4);
    dib.core = size == sizeof(BITMAPCOREHEADER);
    size_t tableBytes = 0;
    if (dib.core) {
        BITMAPCOREHEADER h;
        std::memcpy(&h, header.data(), sizeof h);
        dib.width = h.bcWidth;
        dib.height = h.bcHeight;
        dib.bitCount = h.bcBitCount;
        if (dib.bitCount <= 8)
            tableBytes = (size_t(1) << dib.bitCount) * (usage == DIB_PAL_COLORS ? 2 : 3);
    } else if (size >= sizeof(BITMAPINFOHEADER)) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, header.data(), sizeof h);
        dib.width = h.biWidth;
        dib.height = h.biHeight;
        dib.bitCount = h.biBitCount;
        dib.compression = h.biCompression;
        // A table of biClrUsed entries (all of them when 0) for up to 8 bits; masks follow a
        // header too short to hold them (40 bytes) and are part of the later ones.
        if (dib.bitCount <= 8) {
            const DWORD full = 1u << dib.bitCount;
            const DWORD used = h.biClrUsed == 0 || h.biClrUsed > full ? full : h.biClrUsed;
            tableBytes = used * (usage == DIB_PAL_COLORS ? 2 : 4);
        } else if (h.biCompression == BI_BITFIELDS && size < 52) {
            tableBytes = 12;
        }
    }
    dib.info = std::move(header);
    const std::string_view table = in.bytes(tableBytes);
    dib.info.insert(dib.info.end(), table.begin(), table.end());
    dib.info.resize(dib.info.size() + tableBytes - table.size(), 0);
    const int64_t w = dib.width;
    dib.rowBytes = w > 0 && w <= (int64_t(1) << 28) ? (w * dib.bitCount + 31) / 32 * 4 : 0;
    return dib;
}

bool fitsMemory(const Dib& dib, int64_t rows) {
    return dib.rowBytes == 0 || rows <= MaxBitsBytes / dib.rowBytes;
}

// Scan lines of the caller's memory: exactly rows x row bytes, filled from the input.
std::vector<uint8_t> scanLines(FuzzInput& in, const Dib& dib, int64_t rows) {
    std::vector<uint8_t> bits(size_t(rows * dib.rowBytes));
    const std::string_view fill = in.bytes(64);
    for (size_t i = 0; i < bits.size() && !fill.empty(); ++i)
        bits[i] = uint8_t(fill[i % fill.size()]);
    return bits;
}

DWORD rasterOperation(FuzzInput& in) {
    static const DWORD common[] = {SRCCOPY,    SRCPAINT,   SRCAND,      SRCINVERT, SRCERASE,
                                   NOTSRCCOPY, MERGEPAINT, NOTSRCERASE, PATCOPY,   PATINVERT,
                                   DSTINVERT,  BLACKNESS,  WHITENESS};
    const uint8_t pick = in.byte();
    if (pick < 0x80)
        return common[pick % (sizeof common / sizeof common[0])];
    const DWORD code = in.byte();
    return code << 16 | in.u16();
}

// A memory context of up to 40 x 40 pixels with a brush, a stretch mode and at times a clip
// and a palette.
struct Canvas {
    MemoryCanvas memory;
    HDC dc = memory.dc();
    HBRUSH brush = nullptr;
    HGDIOBJ oldBrush = nullptr;
    HPALETTE palette = nullptr;

    Canvas(FuzzInput& in, uint8_t shape, int width, int height)
        : memory(width, height, shape & 1, shape & 2 ? 24 : 32) {
        brush = CreateSolidBrush(in.u32() & 0xFFFFFF);
        oldBrush = SelectObject(dc, brush);
        SetStretchBltMode(dc, in.byte() % 5);
        if (shape & 4) {
            const int l = int8_t(in.byte()), t = int8_t(in.byte());
            const int r = l + in.byte() % 48, b = t + in.byte() % 48;
            IntersectClipRect(dc, l, t, r, b);
        }
        if (shape & 8) {
            std::vector<uint8_t> block(sizeof(LOGPALETTE) + 15 * sizeof(PALETTEENTRY));
            auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
            lp->palVersion = 0x300;
            lp->palNumEntries = WORD(1 + in.byte() % 16);
            for (int i = 0; i < lp->palNumEntries; ++i) {
                const uint32_t c = in.u32();
                const PALETTEENTRY entry{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
                // Copied into the block, which holds 16 entries: the compiler would size the
                // one-entry array of the declaration.
                std::memcpy(block.data() + offsetof(LOGPALETTE, palPalEntry) + i * sizeof entry,
                            &entry, sizeof entry);
            }
            palette = CreatePalette(lp);
            SelectPalette(dc, palette, FALSE);
        }
    }
    ~Canvas() {
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
        if (palette)
            DeleteObject(palette);
    }
};

UINT uintArgument(FuzzInput& in) {
    const uint8_t pick = in.byte();
    if (pick < 0x80)
        return pick % 48;
    if (pick < 0xC0)
        return UINT(-1) - pick % 4;
    return in.u32();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t shape = in.byte();
    const int width = 1 + in.byte() % 40, height = 1 + in.byte() % 40;
    Canvas canvas(in, shape, width, height);
    const uint8_t call = in.byte();
    const UINT usage = call & 2 ? (call & 4 ? DIB_PAL_COLORS : DIB_RGB_COLORS) : in.byte() % 3;
    const Dib dib = makeDib(in, usage);
    const int64_t rows = dib.height < 0 ? -dib.height : dib.height;

    if (call & 1) {
        const int xDest = in.coordinate(), yDest = in.coordinate();
        const DWORD width = uintArgument(in), height = uintArgument(in);
        const int xSrc = in.coordinate(), ySrc = in.coordinate();
        const UINT startScan = uintArgument(in), lines = uintArgument(in);
        // The bits hold the scan lines from startScan on that the picture has.
        const int64_t band =
            std::max<int64_t>(0, std::min<int64_t>(lines, rows - int64_t(startScan)));
        if (!fitsMemory(dib, band))
            return 0;
        const std::vector<uint8_t> bits = scanLines(in, dib, band);
        static const uint8_t none = 0;
        const int drawn =
            SetDIBitsToDevice(canvas.dc, xDest, yDest, width, height, xSrc, ySrc, startScan, lines,
                              bits.empty() ? &none : bits.data(), dib.bitmapInfo(), usage);
        FUZZ_CHECK(drawn >= 0 && drawn <= band);
    } else {
        const int xDest = in.coordinate(), yDest = in.coordinate();
        const int destWidth = in.coordinate(), destHeight = in.coordinate();
        const int xSrc = in.coordinate(), ySrc = in.coordinate();
        const int srcWidth = in.coordinate(), srcHeight = in.coordinate();
        const DWORD rop = rasterOperation(in);
        if (!fitsMemory(dib, rows))
            return 0;
        const std::vector<uint8_t> bits = scanLines(in, dib, rows);
        static const uint8_t none = 0;
        StretchDIBits(canvas.dc, xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
                      srcHeight, bits.empty() ? &none : bits.data(), dib.bitmapInfo(), usage, rop);
    }
    return 0;
}
