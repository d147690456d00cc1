/*
 * Builds the test pictures and the arguments that saves need. makePixels fills a row-padded byte
 * buffer from a pattern. makeBitmap copies that buffer into a GDI+ bitmap under a write lock,
 * after installing a palette when one is given. encoderFor and widePath turn a MIME type and a
 * path into the CLSID and UTF-16 name that GdipSaveImageToFile takes. Callers keep the PixelBuffer
 * so they can compare it with the file read back, and they hand the bitmap to BitmapOwner.
 */
#include "GdiplusSession.h"

#include "kernel/WinKernel.h"

#include <cstring>

using namespace Gdiplus;

PixelBuffer makePixels(PixelFormat format, int width, int height, Pattern pattern) {
    PixelBuffer p;
    p.width = width;
    p.height = height;
    p.format = format;
    const int bpp = int(GetPixelFormatSize(format) / 8);
    // Rows are padded to a multiple of 4 bytes: 47 pixels of 3 bytes make 141 bytes, which round
    // up to 144.
    p.stride = (width * bpp + 3) & ~3;
    p.bytes.assign(size_t(p.stride) * size_t(height), 0);
    // Two-byte pixels and 6- or 8-byte pixels hold 16-bit samples, so each pair of bytes forms one
    // channel.
    const bool wide = bpp == 2 || bpp >= 6;  // 16-bit samples
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int b = 0; b < bpp; ++b) {
                int channel = wide ? b / 2 : b;
                unsigned v = 0;
                switch (pattern) {
                // Values wrap to 8 bits when they are stored; at x=1, y=2, b=0 the sum is
                // 37+182+0+2 = 221.
                case Pattern::Busy: v = unsigned(x * 37 + y * 91 + b * 53 + (x * y) % 7); break;
                case Pattern::Smooth: v = unsigned(x * 2 + y * 2 + channel * 40); break;
                case Pattern::FewColours:
                    v = unsigned(((x / 6) * 60 + (y / 6) * 25 + channel * 70));
                    break;
                }
                // The low byte of a 16-bit sample carries its own pattern.
                if (wide && b % 2 == 0)
                    v = v * 13 + 5;
                // Each byte lands at its own row offset, so the padding bytes at the end of a row
                // stay 0.
                p.bytes[size_t(y) * size_t(p.stride) + size_t(x * bpp + b)] = uint8_t(v);
            }
        }
    }
    return p;
}

GpBitmap* makeBitmap(const PixelBuffer& pixels, const std::vector<ARGB>& palette) {
    GpBitmap* bitmap = nullptr;
    // Stride 0 and a null scan0 let GDI+ allocate the pixel memory itself.
    EXPECT_EQ(
        GdipCreateBitmapFromScan0(pixels.width, pixels.height, 0, pixels.format, nullptr, &bitmap),
        Ok);
    if (!bitmap)
        return nullptr;
    if (!palette.empty()) {
        // The ColorPalette header is the two UINTs Flags and Count (8 bytes), followed by Count
        // ARGB entries.
        std::vector<uint8_t> buffer(8 + 4 * palette.size());
        auto* cp = reinterpret_cast<ColorPalette*>(buffer.data());
        // Every non-empty palette is flagged grey-scale, the colour palettes included.
        cp->Flags = PaletteFlagsGrayScale;
        cp->Count = UINT(palette.size());
        std::memcpy(buffer.data() + 8, palette.data(), 4 * palette.size());
        EXPECT_EQ(GdipSetImagePalette(bitmap, cp), Ok);
    }
    Rect whole(0, 0, pixels.width, pixels.height);
    BitmapData data{};
    EXPECT_EQ(GdipBitmapLockBits(bitmap, &whole, ImageLockModeWrite, pixels.format, &data), Ok);
    // The locked Stride can differ from the buffer's stride, so rows are copied one at a time,
    // pixels.stride bytes each.
    for (int y = 0; y < pixels.height; ++y)
        std::memcpy(static_cast<uint8_t*>(data.Scan0) + ptrdiff_t(data.Stride) * y, pixels.row(y),
                    size_t(pixels.stride));
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap, &data), Ok);
    return bitmap;
}

std::vector<ARGB> greyRamp() {
    std::vector<ARGB> ramp;
    for (ARGB i = 0; i < 256; ++i)
        ramp.push_back(i << 16 | i << 8 | i);
    return ramp;
}

CLSID encoderFor(const std::u16string& mimeType) {
    UINT count = 0, bytes = 0;
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &bytes), Ok);
    // The storage is uint64_t so that the ImageCodecInfo array, which holds pointers, is 8-byte
    // aligned; the byte count is rounded up to whole words.
    std::vector<uint64_t> storage((bytes + 7) / 8);
    auto* list = reinterpret_cast<ImageCodecInfo*>(storage.data());
    EXPECT_EQ(GdipGetImageEncoders(count, bytes, list), Ok);
    for (UINT i = 0; i < count; ++i)
        if (list[i].MimeType == mimeType)
            return list[i].Clsid;
    ADD_FAILURE() << "no encoder for this MIME type";
    // After ADD_FAILURE the test carries on with an all-zero CLSID, which a save then refuses.
    return CLSID{};
}

std::u16string widePath(const std::string& path) {
    // With length -1 the count includes the terminator: "abc" gives 4 units, and pop_back leaves
    // 3.
    int units = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::u16string wide(size_t(units), u'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), units);
    wide.pop_back();
    return wide;
}
