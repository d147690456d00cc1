#include <algorithm>
#include <cstring>
#include <vector>

#include "RovUtil/RovUtil.h"
#include "kernel/ReplacementFile.h"

namespace {

const DWORD ChunkBytes = 32768;

bool writeAll(HANDLE file, const void* data, DWORD bytes) {
    return DibWriteChunked(file, data, bytes) == bytes;
}

// Columns and rows of the image that a BMP holds.
struct Area {
    int left, top, columns, rows;
};

// rect put in order and cut to the image; false when nothing of it remains.
bool clipArea(const RECT* rect, int width, int height, Area& area) {
    if (!rect) {
        area = {0, 0, width, height};
        return width > 0 && height > 0;
    }
    int left = std::max(0, std::min(rect->left, rect->right));
    int top = std::max(0, std::min(rect->top, rect->bottom));
    int right = std::min(width - 1, std::max(rect->left, rect->right));
    int bottom = std::min(height - 1, std::max(rect->top, rect->bottom));
    if (left > right || top > bottom)
        return false;
    area = {left, top, right - left + 1, bottom - top + 1};
    return true;
}

// What a BMP of an image (or of a rectangle of it) holds, worked out before anything is written.
struct BmpPlan {
    Area area;
    bool whole = true;
    bool topDown = false;
    int bytesPerPixel = 0;
    DWORD rowBytes = 0;
    DWORD headerSize = 0;  // 40 or 12, followed in the file by tableBytes of colour table
    DWORD tableBytes = 0;
    BYTE info[sizeof(BITMAPINFOHEADER)] = {};
    BITMAPFILEHEADER file = {};
};

bool planBmp(HDIB dib, const BYTE* header, const RECT* rect, BmpPlan& plan) {
    const int width = DibGetWidth(dib), height = DibGetHeight(dib);
    memcpy(&plan.headerSize, header, sizeof plan.headerSize);
    const bool infoHeader = plan.headerSize == sizeof(BITMAPINFOHEADER);
    if (!infoHeader && plan.headerSize != sizeof(BITMAPCOREHEADER))
        return false;
    if (!clipArea(rect, width, height, plan.area))
        return false;
    plan.whole = plan.area.columns == width && plan.area.rows == height;
    if (!infoHeader && !plan.whole)
        return false;  // a core header has no room for a rectangle

    plan.bytesPerPixel = (DibGetBitCount(dib) + 7) / 8;
    plan.rowBytes = ((DWORD)(plan.bytesPerPixel * plan.area.columns) + 3) / 4 * 4;
    plan.tableBytes = DibHeaderGetPaletteSize(header);
    DWORD imageBytes = plan.area.rows * plan.rowBytes;

    // The file's header is a copy: the image's own header is never changed, since the
    // streaming thread may be reading it meanwhile.
    memcpy(plan.info, header, plan.headerSize);
    if (infoHeader) {
        BITMAPINFOHEADER bi;
        memcpy(&bi, header, sizeof bi);
        plan.topDown = bi.biHeight < 0;
        bi.biHeight = plan.topDown ? -bi.biHeight : bi.biHeight;
        if (plan.whole) {
            if (bi.biSizeImage != 0)
                imageBytes = bi.biSizeImage;
        } else {
            bi.biWidth = plan.area.columns;
            bi.biHeight = plan.area.rows;
            bi.biSizeImage = imageBytes;
        }
        memcpy(plan.info, &bi, sizeof bi);
    }

    const DWORD infoBytes = plan.headerSize + plan.tableBytes;
    plan.file.bfType = 0x4D42;  // "BM"
    plan.file.bfSize = sizeof(BITMAPFILEHEADER) + infoBytes + imageBytes;
    plan.file.bfReserved1 = 0;
    plan.file.bfReserved2 = 0;
    plan.file.bfOffBits = sizeof(BITMAPFILEHEADER) + infoBytes;
    return true;
}

// Rows go bottom-up: a top-down image from its last row up, a bottom-up one in memory order.
bool writeRows(HANDLE file, const BmpPlan& plan, const BYTE* bits, int stride, int height) {
    const Area& a = plan.area;
    std::vector<BYTE> row(plan.whole ? 0 : plan.rowBytes, 0);
    for (int i = 0; i < a.rows; ++i) {
        int memoryRow = plan.topDown ? a.top + a.rows - 1 - i : height - a.top - a.rows + i;
        const BYTE* src = bits + (size_t)memoryRow * stride;
        if (plan.whole) {
            if (!writeAll(file, src, stride))
                return false;
            continue;
        }
        // Only the rectangle's own bytes are read; the row's pad stays zero.
        memcpy(row.data(), src + (size_t)a.left * plan.bytesPerPixel,
               (size_t)a.columns * plan.bytesPerPixel);
        if (!writeAll(file, row.data(), plan.rowBytes))
            return false;
    }
    return true;
}

}  // namespace

DWORD DibWriteChunked(HANDLE file, const void* data, DWORD bytes) {
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD remaining = bytes;
    DWORD written = 0;
    while (remaining > ChunkBytes) {
        WriteFile(file, p, ChunkBytes, &written, nullptr);
        if (written < ChunkBytes)
            return 0;
        p += ChunkBytes;
        remaining -= ChunkBytes;
    }
    written = 0;
    WriteFile(file, p, remaining, &written, nullptr);
    return written == remaining ? bytes : 0;
}

int DibWriteBmp(const char* path, HDIB dib, const RECT* rect) {
    if (!dib || !path || !*path)
        return 0;
    const BYTE* header = static_cast<const BYTE*>(DibGetHeader(dib));
    const BYTE* bits = static_cast<const BYTE*>(DibGetBits(dib));
    BmpPlan plan;
    if (!header || !bits || !planBmp(dib, header, rect, plan))
        return 0;

    kernel::ReplacementFile out(path, 0644);  // as CreateFileA makes a new file
    if (!out.isOpen())
        return 0;
    const BYTE* fileHeader = reinterpret_cast<const BYTE*>(&plan.file);
    bool ok = writeAll(out.handle(), fileHeader, 2) &&  // the type, then the other 12 bytes
              writeAll(out.handle(), fileHeader + 2, sizeof plan.file - 2) &&
              writeAll(out.handle(), plan.info, plan.headerSize) &&
              writeAll(out.handle(), header + plan.headerSize, plan.tableBytes) &&
              writeRows(out.handle(), plan, bits, DibGetRowStride(dib), DibGetHeight(dib));
    return ok && out.commit() ? 1 : 0;
}
