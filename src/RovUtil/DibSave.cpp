/*
 * Saves an image through the library's own BMP writer for ".bmp" and through GDI+ for the other
 * extensions in the table. The lower-cased extension picks a MIME type, and DibFindEncoder matches
 * that type against the installed encoders. DibSaveGdiplus then starts GDI+ and creates a bitmap
 * in the pixel format for the image's bit count. It gives 8-bit images a grey palette, copies the
 * rows in top row first, and writes the file. GdiplusSession and BitmapPtr tie GDI+ start-up and
 * bitmap disposal to scopes, so every early return cleans up.
 */
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "RovUtil/RovUtil.h"
#include "gdiplus/GdiPlusFlat.h"

using namespace Gdiplus;

namespace {

struct ExtensionType {
    const char* extension;
    const WCHAR* mimeType;
};

// Searched in this order; ".tif" deliberately has no row.
const ExtensionType ExtensionTypes[] = {
    {".bmp", u"image/bmp"}, {".jpg", u"image/jpeg"},  {".jpeg", u"image/jpeg"},
    {".gif", u"image/gif"}, {".tiff", u"image/tiff"}, {".png", u"image/png"},
};

// Single-byte lower-casing: bytes of multibyte characters are left as they are.
void lowerAscii(char* text) {
    for (; *text; ++text)
        if (*text >= 'A' && *text <= 'Z')
            *text = static_cast<char>(*text - 'A' + 'a');
}

// The lower-cased extension of path with its dot, empty when it has none.
void lowerExtension(const char* path, char (&ext)[_MAX_EXT]) {
    // On any failure of _splitpath_s the extension is left empty, so neither a table row nor the
    // ".bmp" test can match.
    if (_splitpath_s(path, nullptr, 0, nullptr, 0, nullptr, 0, ext, sizeof ext) != 0)
        ext[0] = '\0';
    lowerAscii(ext);
}

// Any bit count without a case here gives PixelFormatUndefined, which DibSaveGdiplus refuses.
PixelFormat formatForBitCount(int bitCount) {
    switch (bitCount) {
    case 8: return PixelFormat8bppIndexed;
    case 16: return PixelFormat16bppGrayScale;
    case 24: return PixelFormat24bppRGB;
    case 32: return PixelFormat32bppARGB;  // the fourth byte becomes alpha
    case 48: return PixelFormat48bppRGB;
    case 64: return PixelFormat64bppARGB;
    default: return PixelFormatUndefined;
    }
}

// One GDI+ start-up for the length of one save; shut down only when it started.
class GdiplusSession {
public:
    GdiplusSession() {
        GdiplusStartupInput input;
        // m_started decides whether the destructor passes the token to GdiplusShutdown.
        m_started = GdiplusStartup(&m_token, &input, nullptr) == Ok;
    }
    ~GdiplusSession() {
        if (m_started)
            GdiplusShutdown(m_token);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    bool started() const { return m_started; }

private:
    ULONG_PTR m_token = 0;
    bool m_started = false;
};

struct BitmapDeleter {
    void operator()(GpBitmap* bitmap) const { GdipDisposeImage(bitmap); }
};
using BitmapPtr = std::unique_ptr<GpBitmap, BitmapDeleter>;

// The grey ramp an 8-bit image is shown with; alpha 0 as the library has always written it.
bool setGreyPalette(GpBitmap* bitmap) {
    INT size = 0;
    GdipGetImagePaletteSize(bitmap, &size);
    // The buffer takes the larger of the reported palette size and a header with 256 entries. It
    // is rounded up to whole ARGB values and zero-filled, so writing all 256 entries stays inside
    // it.
    size_t bytes = std::max<size_t>(size, offsetof(ColorPalette, Entries) + 256 * sizeof(ARGB));
    std::vector<ARGB> buffer((bytes + sizeof(ARGB) - 1) / sizeof(ARGB), 0);
    auto* palette = reinterpret_cast<ColorPalette*>(buffer.data());
    palette->Flags = PaletteFlagsGrayScale;
    palette->Count = 256;
    // Entry i has red, green and blue all equal to i; for example, 128 gives 0x00808080.
    for (ARGB i = 0; i < 256; ++i)
        palette->Entries[i] = i << 16 | i << 8 | i;
    return GdipSetImagePalette(bitmap, palette) == Ok;
}

// Copies the image's rows into the locked bitmap, top row first, each at the bitmap's stride.
bool copyPixels(GpBitmap* bitmap, HDIB dib, PixelFormat format) {
    const int width = DibGetWidth(dib), height = DibGetHeight(dib);
    const int stride = DibGetRowStride(dib);
    const BYTE* bits = static_cast<const BYTE*>(DibGetBits(dib));
    const auto* header = static_cast<const BITMAPINFOHEADER*>(DibGetHeader(dib));
    if (!bits || !header)
        return false;
    // A packed bitmap with positive height (or a core header) holds its bottom row first.
    const bool topDown = header->biSize == sizeof(BITMAPINFOHEADER) && header->biHeight < 0;

    Rect rect(0, 0, width, height);
    BitmapData data;
    if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeWrite, format, &data) != Ok)
        return false;
    // Copying the smaller of the two strides keeps each memcpy inside both the source row and the
    // locked row.
    const size_t rowBytes = std::min<size_t>(stride, data.Stride);
    for (int y = 0; y < height; ++y) {
        // Example: with height 3 and a bottom-up source, destination row 0 takes memory row 2 and
        // row 2 takes memory row 0.
        int memoryRow = topDown ? y : height - 1 - y;
        memcpy(static_cast<BYTE*>(data.Scan0) + (size_t)y * data.Stride,
               bits + (size_t)memoryRow * stride, rowBytes);
    }
    return GdipBitmapUnlockBits(bitmap, &data) == Ok;
}

}  // namespace

// Returns the encoder's index in the GDI+ list and stores its CLSID. It returns -1 for a null
// argument, an extension without a table row, an empty or unreadable encoder list, or no encoder
// with that MIME type. GDI+ must already be running, which DibSaveGdiplus ensures.
int DibFindEncoder(const char* path, CLSID* clsid) {
    if (!path || !clsid)
        return -1;
    std::string lowered(path);
    lowerAscii(lowered.data());
    char ext[_MAX_EXT];
    lowerExtension(lowered.c_str(), ext);

    const WCHAR* mimeType = nullptr;
    for (const ExtensionType& row : ExtensionTypes) {
        if (strcmp(ext, row.extension) == 0) {
            mimeType = row.mimeType;
            break;
        }
    }
    if (!mimeType)
        return -1;

    UINT count = 0, bytes = 0;
    // The first call asks only for the entry count and the total byte size; that size covers the
    // strings the entries point to as well.
    GdipGetImageEncodersSize(&count, &bytes);
    if (bytes == 0)
        return -1;
    std::unique_ptr<BYTE[]> buffer(new (std::nothrow) BYTE[bytes]);
    if (!buffer)
        return -1;
    auto* list = reinterpret_cast<ImageCodecInfo*>(buffer.get());
    if (GdipGetImageEncoders(count, bytes, list) != Ok)
        return -1;
    for (UINT i = 0; i < count; ++i) {
        if (list[i].MimeType && std::u16string_view(list[i].MimeType) == mimeType) {
            *clsid = list[i].Clsid;
            return static_cast<int>(i);
        }
    }
    return -1;
}

int DibSaveGdiplus(const char* path, HDIB dib) {
    if (!path || !dib)
        return 0;
    // The session is declared before the bitmap, so on return the bitmap is disposed before GDI+
    // is shut down.
    GdiplusSession session;
    if (!session.started())
        return 0;
    CLSID clsid;
    if (DibFindEncoder(path, &clsid) < 0)
        return 0;
    const PixelFormat format = formatForBitCount(DibGetBitCount(dib));
    if (format == PixelFormatUndefined)
        return 0;

    GpBitmap* created = nullptr;
    if (GdipCreateBitmapFromScan0(DibGetWidth(dib), DibGetHeight(dib), 0, format, nullptr,
                                  &created) != Ok)
        return 0;
    BitmapPtr bitmap(created);
    // Indexed 8-bit bitmaps get their palette before the pixels go in.
    if (format == PixelFormat8bppIndexed && !setGreyPalette(bitmap.get()))
        return 0;
    if (!copyPixels(bitmap.get(), dib, format))
        return 0;

    // The first call measures the wide path including its terminator (length -1); the second
    // converts into a buffer of exactly that size.
    int wideLength = MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, path, -1, nullptr, 0);
    if (wideLength <= 0)
        return 0;
    std::vector<WCHAR> widePath(wideLength);
    if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, path, -1, widePath.data(), wideLength) <= 0)
        return 0;
    // Only a file the encoder wrote completely counts as saved.
    return GdipSaveImageToFile(bitmap.get(), widePath.data(), &clsid, nullptr) == Ok ? 1 : 0;
}

int DibSave(const char* path, HDIB dib) {
    if (!path || !*path || !dib)
        return 0;
    char ext[_MAX_EXT];
    lowerExtension(path, ext);
    // Every extension other than ".bmp", including none, goes to DibSaveGdiplus, which refuses
    // those without a table row.
    if (strcmp(ext, ".bmp") == 0)
        return DibWriteBmp(path, dib, nullptr);
    return DibSaveGdiplus(path, dib) != 0 ? 1 : 0;
}
