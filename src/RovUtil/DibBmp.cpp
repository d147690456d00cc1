#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RovUtil.h"

namespace {

const DWORD ChunkBytes = 32768;

// A file written under a temporary name in the target's folder and renamed over the target
// only once every byte is on the disk: a failed save leaves an existing file as it was.
class ReplacingFile {
public:
    explicit ReplacingFile(const char* path) : m_path(path) {
        static std::atomic<unsigned> serial{GetTickCount()};
        for (int attempt = 0; attempt < 16; ++attempt) {
            char suffix[32];
            snprintf(suffix, sizeof suffix, ".~%08x.tmp", serial.fetch_add(1));
            m_tempPath = m_path + suffix;
            m_file = CreateFileA(m_tempPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (m_file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ALREADY_EXISTS) break;
        }
    }
    ~ReplacingFile() {
        if (m_file == INVALID_HANDLE_VALUE) return;
        CloseHandle(m_file);
        DeleteFileA(m_tempPath.c_str());
    }
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return m_file; }

    // Flushes, closes and renames into place; on failure the temporary file is removed.
    bool commit() {
        bool ok = FlushFileBuffers(m_file);
        ok = CloseHandle(m_file) && ok;
        m_file = INVALID_HANDLE_VALUE;
        if (ok && MoveFileExA(m_tempPath.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING))
            return true;
        DeleteFileA(m_tempPath.c_str());
        return false;
    }

private:
    std::string m_path;
    std::string m_tempPath;
    HANDLE m_file = INVALID_HANDLE_VALUE;
};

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
    if (left > right || top > bottom) return false;
    area = {left, top, right - left + 1, bottom - top + 1};
    return true;
}

}  // namespace

DWORD DibWriteChunked(HANDLE file, const void* data, DWORD bytes) {
    const BYTE* p = static_cast<const BYTE*>(data);
    DWORD remaining = bytes;
    DWORD written = 0;
    while (remaining > ChunkBytes) {
        WriteFile(file, p, ChunkBytes, &written, nullptr);
        if (written < ChunkBytes) return 0;
        p += ChunkBytes;
        remaining -= ChunkBytes;
    }
    written = 0;
    WriteFile(file, p, remaining, &written, nullptr);
    return written == remaining ? bytes : 0;
}

int DibWriteBmp(const char* path, HDIB dib, const RECT* rect) {
    if (!dib || !path || !*path) return 0;
    const BYTE* header = static_cast<const BYTE*>(DibGetHeader(dib));
    const BYTE* bits = static_cast<const BYTE*>(DibGetBits(dib));
    if (!header || !bits) return 0;

    const int width = DibGetWidth(dib), height = DibGetHeight(dib);
    const int stride = DibGetRowStride(dib);
    const int bytesPerPixel = (DibGetBitCount(dib) + 7) / 8;
    DWORD headerSize;
    memcpy(&headerSize, header, sizeof headerSize);
    const bool infoHeader = headerSize == sizeof(BITMAPINFOHEADER);
    if (!infoHeader && headerSize != sizeof(BITMAPCOREHEADER)) return 0;
    Area area;
    if (!clipArea(rect, width, height, area)) return 0;
    const bool whole = area.columns == width && area.rows == height;
    if (!infoHeader && !whole) return 0;  // a core header has no room for a sub-rectangle

    const DWORD rowBytes = ((DWORD)(bytesPerPixel * area.columns) + 3) / 4 * 4;
    const DWORD tableBytes = DibHeaderGetPaletteSize(header);
    const DWORD infoBytes = headerSize + tableBytes;

    // The file's header is a copy: the image's own header is never changed, since the
    // streaming thread may be reading it meanwhile.
    BYTE fileInfo[sizeof(BITMAPINFOHEADER)];
    memcpy(fileInfo, header, headerSize);
    bool topDown = false;
    DWORD imageBytes = area.rows * rowBytes;
    if (infoHeader) {
        BITMAPINFOHEADER bi;
        memcpy(&bi, header, sizeof bi);
        topDown = bi.biHeight < 0;
        bi.biHeight = topDown ? -bi.biHeight : bi.biHeight;
        if (whole) {
            if (bi.biSizeImage != 0) imageBytes = bi.biSizeImage;
        } else {
            bi.biWidth = area.columns;
            bi.biHeight = area.rows;
            bi.biSizeImage = imageBytes;
        }
        memcpy(fileInfo, &bi, sizeof bi);
    }

    BITMAPFILEHEADER fh;
    fh.bfType = 0x4D42;  // "BM"
    fh.bfSize = 14 + infoBytes + imageBytes;
    fh.bfReserved1 = 0;
    fh.bfReserved2 = 0;
    fh.bfOffBits = 14 + infoBytes;
    static_assert(sizeof fh == 14);

    ReplacingFile out(path);
    if (!out.isOpen()) return 0;
    const BYTE* fhBytes = reinterpret_cast<const BYTE*>(&fh);
    bool ok = writeAll(out.handle(), fhBytes, 2) && writeAll(out.handle(), fhBytes + 2, 12) &&
              writeAll(out.handle(), fileInfo, headerSize) &&
              writeAll(out.handle(), header + headerSize, tableBytes);

    // Rows go bottom-up: a top-down image from its last row up, a bottom-up one in memory order.
    std::vector<BYTE> row(whole ? 0 : rowBytes, 0);
    for (int i = 0; ok && i < area.rows; ++i) {
        int memoryRow = topDown ? area.top + area.rows - 1 - i : height - area.top - area.rows + i;
        const BYTE* src = bits + (size_t)memoryRow * stride;
        if (whole) {
            ok = writeAll(out.handle(), src, stride);
        } else {
            // Only the rectangle's own bytes are read; the row's pad stays zero.
            memcpy(row.data(), src + (size_t)area.left * bytesPerPixel,
                   (size_t)area.columns * bytesPerPixel);
            ok = writeAll(out.handle(), row.data(), rowBytes);
        }
    }
    return ok && out.commit() ? 1 : 0;
}
