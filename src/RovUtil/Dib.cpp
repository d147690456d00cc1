// Image handles: a DIBWRAPPER over caller-owned pixels, or a packed device-independent bitmap.
#include <cstring>

#include "RovUtil.h"

namespace {

const DWORD kCoreHeaderSize = sizeof(BITMAPCOREHEADER);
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

}  // namespace

HDIB DibCreate(void* bits, int width, int height, int type, int align) {
    if (width == 0 || height == 0 || align < 0) return nullptr;
    // Magnitudes in 64 bits: the most negative int has no positive 32-bit counterpart.
    long long w = width < 0 ? -static_cast<long long>(width) : width;
    long long h = height < 0 ? -static_cast<long long>(height) : height;
    if (w > 0x7FFFFFFF || h > 0x7FFFFFFF) return nullptr;

    unsigned code = static_cast<unsigned>(type);
    if (code > 15) return nullptr;  // code x 8 would not fit the one-byte bit count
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
    long long bytesPerPixel = bitCount / 8;
    long long imageSize = align > 0
        ? align * h * ((w * bytesPerPixel + align - 1) / align)
        : bytesPerPixel * h * w;

    HGLOBAL headerBlock = GlobalAlloc(GHND, kInfoHeaderSize + 4 * entries);
    if (!headerBlock) return nullptr;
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
        if (wrapperBlock) GlobalFree(wrapperBlock);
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
    if (!dib) return;
    if (DibIsWrapper(dib)) {
        auto* wrapper = static_cast<DIBWRAPPER*>(GlobalLock(dib));
        if (wrapper) DibFreeGlobal(wrapper->hHeader);
    }
    DibFreeGlobal(dib);
}

void DibFreeGlobal(HGLOBAL mem) {
    if (!mem) return;
    UINT flags = GlobalFlags(mem);
    if (flags == GMEM_INVALID_HANDLE) return;
    for (UINT n = flags & GMEM_LOCKCOUNT; n > 0; --n) GlobalUnlock(mem);
    GlobalFree(mem);
}

int DibIsWrapper(HDIB dib) {
    if (!dib) return 0;
    void* block = GlobalLock(dib);
    int result = block && firstWord(block) == DIBWRAPPER_SIZE ? 1 : 0;
    GlobalUnlock(dib);
    return result;
}

void* DibGetHeader(HDIB dib) {
    if (!dib) return nullptr;
    void* header = nullptr;
    if (DibIsWrapper(dib)) {
        auto* wrapper = static_cast<DIBWRAPPER*>(GlobalLock(dib));
        if (wrapper) {
            header = GlobalLock(wrapper->hHeader);
            if (header) GlobalUnlock(wrapper->hHeader);
        }
        GlobalUnlock(dib);
    } else {
        header = GlobalLock(dib);
        if (header) GlobalUnlock(dib);
    }
    return header;
}

void* DibGetBits(HDIB dib) {
    if (!dib) return nullptr;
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

int DibGetRowAlignment(HDIB) { return 4; }

int DibGetRowStride(HDIB dib) {
    int n = DibGetWidth(dib) * ((DibGetBitCount(dib) + 7) / 8);
    int a = DibGetRowAlignment(dib);
    return a ? ((n + a - 1) / a) * a : n;
}

int DibHeaderGetWidth(const void* header) {
    if (!header) return 0;
    if (firstWord(header) == kInfoHeaderSize) {
        return static_cast<const BITMAPINFOHEADER*>(header)->biWidth;
    }
    return static_cast<const BITMAPCOREHEADER*>(header)->bcWidth;
}

int DibHeaderGetHeight(const void* header) {
    if (!header) return 0;
    if (firstWord(header) == kInfoHeaderSize) {
        LONG h = static_cast<const BITMAPINFOHEADER*>(header)->biHeight;
        return h < 0 ? -h : h;
    }
    return static_cast<const BITMAPCOREHEADER*>(header)->bcHeight;
}

WORD DibHeaderGetBitCount(const void* header) {
    if (!header) return 0;
    if (firstWord(header) == kInfoHeaderSize) {
        return static_cast<const BITMAPINFOHEADER*>(header)->biBitCount;
    }
    return static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount;
}

WORD DibHeaderGetNumColors(const void* header) {
    if (!header) return 0;
    if (firstWord(header) != kInfoHeaderSize) {
        return colorsForBitCount(static_cast<const BITMAPCOREHEADER*>(header)->bcBitCount);
    }
    const auto* info = static_cast<const BITMAPINFOHEADER*>(header);
    if (info->biClrUsed != 0) return static_cast<WORD>(info->biClrUsed);
    return colorsForBitCount(info->biBitCount);
}

WORD DibHeaderGetPaletteSize(const void* header) {
    DWORD entrySize = firstWord(header) == kInfoHeaderSize ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE);
    return static_cast<WORD>(DibHeaderGetNumColors(header) * entrySize);
}

void* DibHeaderGetBits(void* header) {
    if (!header) return nullptr;
    return static_cast<BYTE*>(header) + firstWord(header) + DibHeaderGetPaletteSize(header);
}
