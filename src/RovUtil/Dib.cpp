// Image handles: a DIBWRAPPER over caller-owned pixels, or a packed device-independent bitmap.
#include <climits>
#include <cstring>

#include "RovUtil/RovUtil.h"

namespace {

const DWORD kInfoHeaderSize = sizeof(BITMAPINFOHEADER);

DWORD firstWord(const void* header) {
    DWORD word;
    std::memcpy(&word, header, sizeof word);
    return word;
}

WORD colorsForBitCount(WORD bitCount) {
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// The most pixel bytes an image may have: its BMP, headers and a 256-entry colour table
// included, must still give its size in a 32-bit field.
const long long kMaxImageBytes =
    0xFFFFFFFFLL - sizeof(BITMAPFILEHEADER) - kInfoHeaderSize - 256 * sizeof(RGBQUAD);

// The size rule: each row rounded up to align bytes (align 0: unpadded) times the rows. False
// when that size, or the rows as painted and written (padded to 4 bytes, an int stride), would
// not fit. Magnitudes are at most 2^31 and bytes per pixel at most 15, so no product here
// leaves 64 bits.
bool fitsImageSize(long long w, long long h, long long bytesPerPixel, int align, long long& size) {
    const long long rowBytes = w * bytesPerPixel;
    const long long stride = (rowBytes + 3) / 4 * 4;
    if (stride > 0x7FFFFFFF || stride > kMaxImageBytes / h)
        return false;
    const long long alignedRow = align > 0 ? (rowBytes + align - 1) / align * align : rowBytes;
    if (alignedRow > kMaxImageBytes / h)
        return false;
    size = alignedRow * h;
    return true;
}

}  // namespace

HDIB DibCreate(void* bits, int width, int height, int type, int align) {
    if (width == 0 || height == 0 || align < 0)
        return nullptr;
    // Magnitudes in 64 bits: the most negative int has no positive 32-bit counterpart.
    long long w = width < 0 ? -static_cast<long long>(width) : width;
    long long h = height < 0 ? -static_cast<long long>(height) : height;
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF)
        return nullptr;

    unsigned code = static_cast<unsigned>(type);
    if (code > 15)
        return nullptr;  // code x 8 would not fit the one-byte bit count
    int bitCount;
    switch (code) {
    case 0:
    case 1: bitCount = 8; break;
    case 2: bitCount = 16; break;
    case 3: bitCount = 24; break;
    case 4: bitCount = 32; break;
    default: bitCount = static_cast<int>(code * 8); break;
    }
    DWORD entries = (bitCount > 0 && bitCount <= 8) ? (1u << bitCount) : 0;
    long long imageSize;
    if (!fitsImageSize(w, h, bitCount / 8, align, imageSize))
        return nullptr;

    HGLOBAL headerBlock = GlobalAlloc(GHND, kInfoHeaderSize + 4 * entries);
    if (!headerBlock)
        return nullptr;
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(headerBlock));
    if (!header) {
        GlobalFree(headerBlock);
        return nullptr;
    }
    header->biSize = kInfoHeaderSize;
    header->biWidth = static_cast<LONG>(w);
    header->biHeight = static_cast<LONG>(-h);  // every image made here is top-down
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(static_cast<short>(bitCount));
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(imageSize);
    header->biClrUsed = entries;
    auto* table = reinterpret_cast<BYTE*>(header + 1);
    for (DWORD i = 0; i < entries && bitCount == 8; ++i) {
        std::memset(table + 4 * i, static_cast<int>(i), 4);  // grey ramp, reserved byte too
    }

    HGLOBAL wrapperBlock = GlobalAlloc(GHND, DIBWRAPPER_SIZE);
    auto* wrapper = wrapperBlock ? static_cast<DIBWRAPPER*>(GlobalLock(wrapperBlock)) : nullptr;
    if (!wrapper) {
        if (wrapperBlock)
            GlobalFree(wrapperBlock);
        DibFreeGlobal(headerBlock);
        return nullptr;
    }
    wrapper->dwTag = DIBWRAPPER_SIZE;
    wrapper->hHeader = headerBlock;
    wrapper->lpBits = bits;
    GlobalUnlock(wrapperBlock);
    // Two standing locks: the blocks never move while the image lives, so addresses handed
    // out by the accessors stay valid until DibDestroy.
    GlobalLock(wrapperBlock);
    GlobalLock(wrapperBlock);
    return wrapperBlock;
}

void DibDestroy(HDIB dib) {
    if (!dib)
        return;
    if (DibIsWrapper(dib)) {
        auto* wrapper = static_cast<DIBWRAPPER*>(GlobalLock(dib));
        if (wrapper)
            DibFreeGlobal(wrapper->hHeader);
    }
    DibFreeGlobal(dib);
}

void DibFreeGlobal(HGLOBAL mem) {
    if (!mem)
        return;
    UINT flags = GlobalFlags(mem);
    if (flags == GMEM_INVALID_HANDLE)
        return;
    for (UINT n = flags & GMEM_LOCKCOUNT; n > 0; --n)
        GlobalUnlock(mem);
    GlobalFree(mem);
}

int DibIsWrapper(HDIB dib) {
    if (!dib)
        return 0;
    void* block = GlobalLock(dib);
    int result = block && firstWord(block) == DIBWRAPPER_SIZE ? 1 : 0;
    GlobalUnlock(dib);
    return result;
}

void* DibGetHeader(HDIB dib) {
    if (!dib)
        return nullptr;
    void* header = nullptr;
    if (DibIsWrapper(dib)) {
        auto* wrapper = static_cast<DIBWRAPPER*>(GlobalLock(dib));
        if (wrapper) {
            header = GlobalLock(wrapper->hHeader);
            if (header)
                GlobalUnlock(wrapper->hHeader);
        }
        GlobalUnlock(dib);
    } else {
        header = GlobalLock(dib);
        if (header)
            GlobalUnlock(dib);
    }
    return header;
}

void* DibGetBits(HDIB dib) {
    if (!dib)
        return nullptr;
    void* bits = nullptr;
    if (DibIsWrapper(dib)) {
        auto* wrapper = static_cast<DIBWRAPPER*>(GlobalLock(dib));
        if (wrapper) {
            bits = wrapper->lpBits;
            GlobalUnlock(dib);
        }
    } else {
        void* header = GlobalLock(dib);
        if (header) {
            bits = DibHeaderGetBits(header);
            GlobalUnlock(dib);
        }
    }
    return bits;
}

int DibGetWidth(HDIB dib) {
    void* header = dib ? DibGetHeader(dib) : nullptr;
    return header ? DibHeaderGetWidth(header) : 0;
}

int DibGetHeight(HDIB dib) {
    void* header = dib ? DibGetHeader(dib) : nullptr;
    return header ? DibHeaderGetHeight(header) : 0;
}

int DibGetBitCount(HDIB dib) {
    void* header = dib ? DibGetHeader(dib) : nullptr;
    return header ? DibHeaderGetBitCount(header) : 0;
}

int DibGetRowAlignment(HDIB) {
    return 4;
}

int DibGetRowStride(HDIB dib) {
    // In 64 bits: a packed bitmap's header may describe rows wider than an int, which give 0.
    long long n = static_cast<long long>(DibGetWidth(dib)) * ((DibGetBitCount(dib) + 7) / 8);
    long long a = DibGetRowAlignment(dib);
    long long stride = a ? ((n + a - 1) / a) * a : n;
    return stride >= INT_MIN && stride <= INT_MAX ? static_cast<int>(stride) : 0;
}

int DibHeaderGetWidth(const void* header) {
    if (!header)
        return 0;
    if (firstWord(header) == kInfoHeaderSize) {
        return static_cast<const BITMAPINFOHEADER*>(header)->biWidth;
    }
    return static_cast<const BITMAPCOREHEADER*>(header)->bcWidth;
}

int DibHeaderGetHeight(const void* header) {
    if (!header)
        return 0;
    if (firstWord(header) == kInfoHeaderSize) {
        LONG h = static_cast<const BITMAPINFOHEADER*>(header)->biHeight;
        return h < 0 ? -h : h;
    }
    return static_cast<const BITMAPCOREHEADER*>(header)->bcHeight;
}

WORD DibHeaderGetBitCount(const void* header) {
    if (!header)
        return 0;
    if (firstWord(header) == kInfoHeaderSize) {
        return static_cast<const BITMAPINFOHEADER*>(header)->biBitCount;
    }
    return static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
}

WORD DibHeaderGetNumColors(const void* header) {
    if (!header)
        return 0;
    if (firstWord(header) != kInfoHeaderSize) {
        return colorsForBitCount(static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount);
    }
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    if (info->biClrUsed != 0)
        return static_cast<WORD>(info->biClrUsed);
    return colorsForBitCount(info->biBitCount);
}

WORD DibHeaderGetPaletteSize(const void* header) {
    DWORD entrySize = firstWord(header) == kInfoHeaderSize ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
    return static_cast<WORD>(DibHeaderGetNumColors(header) * entrySize);
}

void* DibHeaderGetBits(void* header) {
    if (!header)
        return nullptr;
    return static_cast<BYTE*>(header) + firstWord(header) + DibHeaderGetPaletteSize(header);
}
