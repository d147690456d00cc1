// Bitmaps over GDI+'s memory and the caller's, palettes, and locking.
#include "GdiplusSession.h"

#include <algorithm>
#include <cstring>

using namespace Gdiplus;

// The published values, which callers pass through as plain integers.
static_assert(PixelFormat8bppIndexed == 0x00030803);
static_assert(PixelFormat16bppGrayScale == 0x00101004);
static_assert(PixelFormat24bppRGB == 0x00021808);
static_assert(PixelFormat32bppRGB == 0x00022009);
static_assert(PixelFormat32bppARGB == 0x0026200A);
static_assert(PixelFormat48bppRGB == 0x0010300C);
static_assert(PixelFormat64bppARGB == 0x0034400D);

using Bitmap = GdiplusSession;

// Each case must return InvalidParameter and leave the output pointer null.
TEST_F(Bitmap, CreationRefusesBadArguments) {
    uint8_t memory[64 * 4] = {};
    struct Case {
        const char* what;
        INT width, height, stride;
        PixelFormat format;
        BYTE* scan0;
    } cases[] = {
        {"zero width", 0, 4, 0, PixelFormat24bppRGB, nullptr},
        {"negative height", 4, -1, 0, PixelFormat24bppRGB, nullptr},
        {"unsupported format", 4, 4, 0, 0x00021005 /* 16bpp RGB555 */, nullptr},
        {"undefined format", 4, 4, 0, PixelFormatUndefined, nullptr},
        {"pixels beyond 2 GB", 40000, 20000, 0, PixelFormat24bppRGB, nullptr},
        {"stride not a multiple of 4", 4, 4, 14, PixelFormat24bppRGB, memory},
        {"stride shorter than a row", 4, 4, 8, PixelFormat24bppRGB, memory},
        {"zero stride with memory", 4, 4, 0, PixelFormat24bppRGB, memory},
    };
    for (const Case& c : cases) {
        GpBitmap* bitmap = nullptr;
        EXPECT_EQ(
            GdipCreateBitmapFromScan0(c.width, c.height, c.stride, c.format, c.scan0, &bitmap),
            InvalidParameter)
            << c.what;
        EXPECT_EQ(bitmap, nullptr) << c.what;
    }
    // A null output pointer is refused too.
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, nullptr),
              InvalidParameter);
}

// A 47-pixel row rounds up to a multiple of 4 bytes. 8 bits: 47 becomes 48. 16 bits: 94 becomes
// 96. 24 bits: 141 becomes 144. 32 bits: 188. 48 bits: 282 becomes 284. 64 bits: 376.
TEST_F(Bitmap, LockedRowsArePaddedToFourBytesForEveryFormat) {
    struct Case {
        PixelFormat format;
        INT stride;  // 47 pixels
    } cases[] = {
        {PixelFormat8bppIndexed, 48}, {PixelFormat16bppGrayScale, 96}, {PixelFormat24bppRGB, 144},
        {PixelFormat32bppRGB, 188},   {PixelFormat32bppARGB, 188},     {PixelFormat48bppRGB, 284},
        {PixelFormat64bppARGB, 376},
    };
    for (const Case& c : cases) {
        BitmapOwner bitmap;
        ASSERT_EQ(GdipCreateBitmapFromScan0(47, 33, 0, c.format, nullptr, bitmap.out()), Ok);
        UINT w = 0, h = 0;
        PixelFormat format = 0;
        EXPECT_EQ(GdipGetImageWidth(bitmap.get(), &w), Ok);
        EXPECT_EQ(GdipGetImageHeight(bitmap.get(), &h), Ok);
        EXPECT_EQ(GdipGetImagePixelFormat(bitmap.get(), &format), Ok);
        // Packs width and height into one number: 47 x 1000 + 33.
        EXPECT_EQ(w * 1000 + h, 47033u);
        EXPECT_EQ(format, c.format);
        BitmapData data{};
        ASSERT_EQ(GdipBitmapLockBits(bitmap.get(), nullptr, ImageLockModeRead, c.format, &data),
                  Ok);
        EXPECT_EQ(data.Stride, c.stride) << std::hex << c.format;
        EXPECT_EQ(data.Width, 47u);
        EXPECT_EQ(data.Height, 33u);
        EXPECT_EQ(data.PixelFormat, c.format);
        // GDI+'s own pixels start out zero.
        const auto* bytes = static_cast<const uint8_t*>(data.Scan0);
        // Every byte of every locked row, padding included, must be zero.
        EXPECT_EQ(std::count(bytes, bytes + size_t(c.stride) * 33, 0), c.stride * 33);
        EXPECT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
    }
}

// The caller's memory, bottom-up (negative stride): the lock shows the top row first and
// writes land in the caller's rows.
TEST_F(Bitmap, WrapsCallerMemoryWithEitherRowOrder) {
    // A 16-byte stride holds 5 pixels x 3 bytes = 15 bytes plus one pad byte, at offset 15.
    const int w = 5, h = 3, stride = 16;
    uint8_t memory[h * stride] = {};
    for (int y = 0; y < h; ++y)
        memory[y * stride] = uint8_t(10 + y);  // blue of the first pixel of memory row y
    BitmapOwner bitmap;
    // With a negative stride, scan0 is the last row in memory, which becomes the picture's top
    // row.
    uint8_t* topRow = memory + (h - 1) * stride;
    ASSERT_EQ(GdipCreateBitmapFromScan0(w, h, -stride, PixelFormat24bppRGB, topRow, bitmap.out()),
              Ok);

    BitmapData data{};
    ASSERT_EQ(GdipBitmapLockBits(bitmap.get(), nullptr, ImageLockModeRead | ImageLockModeWrite,
                                 PixelFormat24bppRGB, &data),
              Ok);
    auto* locked = static_cast<uint8_t*>(data.Scan0);
    EXPECT_EQ(locked[0], 12);  // the picture's top row is memory's last
    // Locked row 2 is memory row 0, whose first blue byte is 10.
    EXPECT_EQ(locked[2 * data.Stride], 10);
    // With 3 rows the middle row maps to itself, so locked row 1 is memory row 1.
    locked[data.Stride + 3 * 4 + 2] = 0xee;  // red of pixel (4, 1)
    EXPECT_EQ(memory[stride + 14], 0);       // nothing reaches the memory before unlocking
    ASSERT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
    EXPECT_EQ(memory[stride + 14], 0xee);
    EXPECT_EQ(memory[stride + 15], 0);  // the caller's pad bytes stay untouched
}

TEST_F(Bitmap, LockingAPartWritesOnlyThatPart) {
    PixelBuffer pixels = makePixels(PixelFormat32bppARGB, 9, 7, Pattern::Busy);
    BitmapOwner bitmap;
    ASSERT_EQ(GdipCreateBitmapFromScan0(9, 7, pixels.stride, PixelFormat32bppARGB,
                                        pixels.bytes.data(), bitmap.out()),
              Ok);
    const std::vector<uint8_t> before = pixels.bytes;
    // The rectangle covers x 2 to 5 and y 3 to 4. Its stride is 4 pixels x 4 bytes = 16.
    Rect part(2, 3, 4, 2);
    BitmapData data{};
    ASSERT_EQ(
        GdipBitmapLockBits(bitmap.get(), &part, ImageLockModeWrite, PixelFormat32bppARGB, &data),
        Ok);
    EXPECT_EQ(data.Width, 4u);
    EXPECT_EQ(data.Stride, 16);
    for (int y = 0; y < 2; ++y)
        std::memset(static_cast<uint8_t*>(data.Scan0) + y * data.Stride, 0x5a, 16);
    ASSERT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 9; ++x) {
            bool inPart = x >= 2 && x < 6 && y >= 3 && y < 5;
            for (int b = 0; b < 4; ++b) {
                size_t at = size_t(y * pixels.stride + x * 4 + b);
                // Bytes outside the part keep their earlier values, although this lock was
                // write-only.
                EXPECT_EQ(pixels.bytes[at], inPart ? 0x5a : before[at]) << x << "," << y;
            }
        }
    }
}

TEST_F(Bitmap, LockingInAnotherFormatConverts) {
    // Each row is 8 bytes: two 3-byte pixels and two pad bytes.
    uint8_t memory[8] = {1, 2, 3, 4, 5, 6, 0, 0};  // two 24-bit pixels, B G R
    BitmapOwner bitmap;
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 1, 8, PixelFormat24bppRGB, memory, bitmap.out()), Ok);
    BitmapData data{};
    ASSERT_EQ(GdipBitmapLockBits(bitmap.get(), nullptr, ImageLockModeRead | ImageLockModeWrite,
                                 PixelFormat32bppARGB, &data),
              Ok);
    auto* p = static_cast<uint8_t*>(data.Scan0);
    // Converting to 32-bit ARGB appends alpha 255 to each pixel.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    p[4] = 9;
    ASSERT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
    // Byte 4 is the second pixel's blue, which goes back to memory[3] in 24-bit layout.
    EXPECT_EQ(memory[3], 9);

    // Into the caller's buffer, as 48-bit: 8-bit samples widen to 16 bits.
    uint16_t wide[6] = {};
    BitmapData user{};
    user.Scan0 = wide;
    // The buffer is one row of 2 pixels x 6 bytes = 12 bytes.
    user.Stride = sizeof wide;
    ASSERT_EQ(
        GdipBitmapLockBits(bitmap.get(), nullptr, ImageLockModeRead | ImageLockModeUserInputBuf,
                           PixelFormat48bppRGB, &user),
        Ok);
    // With ImageLockModeUserInputBuf the lock writes into the caller's buffer and keeps its Scan0.
    EXPECT_EQ(user.Scan0, wide);
    // An 8-bit sample is widened by repeating it, 0x01 to 0x0101. wide[5] is the second pixel's
    // red, 6.
    EXPECT_EQ(wide[0], 0x0101);
    EXPECT_EQ(wide[5], 0x0606);
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap.get(), &user), Ok);
}

TEST_F(Bitmap, LockRefusesBadRequests) {
    BitmapOwner bitmap;
    ASSERT_EQ(GdipCreateBitmapFromScan0(8, 8, 0, PixelFormat24bppRGB, nullptr, bitmap.out()), Ok);
    BitmapData data{};
    struct Case {
        const char* what;
        Rect rect;
        UINT flags;
        PixelFormat format;
    } cases[] = {
        {"past the right edge", Rect(4, 0, 5, 1), ImageLockModeRead, PixelFormat24bppRGB},
        {"negative origin", Rect(-1, 0, 2, 2), ImageLockModeRead, PixelFormat24bppRGB},
        {"empty", Rect(0, 0, 0, 1), ImageLockModeRead, PixelFormat24bppRGB},
        {"neither read nor write", Rect(0, 0, 8, 8), 0, PixelFormat24bppRGB},
        {"unknown flag", Rect(0, 0, 8, 8), ImageLockModeRead | 0x100, PixelFormat24bppRGB},
        {"into an indexed format", Rect(0, 0, 8, 8), ImageLockModeRead, PixelFormat8bppIndexed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GdipBitmapLockBits(bitmap.get(), &c.rect, c.flags, c.format, &data),
                  InvalidParameter)
            << c.what;

    // Unlocking without a lock, and locking a bitmap that is already locked, both return
    // WrongState.
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), WrongState);
    ASSERT_EQ(
        GdipBitmapLockBits(bitmap.get(), nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data),
        Ok);
    BitmapData again{};
    EXPECT_EQ(
        GdipBitmapLockBits(bitmap.get(), nullptr, ImageLockModeRead, PixelFormat24bppRGB, &again),
        WrongState);
    EXPECT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
}

TEST_F(Bitmap, PaletteOfAnIndexedBitmapHasRoomFor256EntriesAndCanBeReplaced) {
    BitmapOwner bitmap;
    ASSERT_EQ(GdipCreateBitmapFromScan0(47, 33, 0, PixelFormat8bppIndexed, nullptr, bitmap.out()),
              Ok);
    INT size = 0;
    ASSERT_EQ(GdipGetImagePaletteSize(bitmap.get(), &size), Ok);
    // An 8-byte header of Flags and Count, plus 256 four-byte entries, is 1032 bytes.
    EXPECT_EQ(size, 8 + 256 * 4);

    // The grey ramp as image code builds it: flags 2, alpha 0.
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    auto* palette = reinterpret_cast<ColorPalette*>(buffer.data());
    palette->Flags = PaletteFlagsGrayScale;
    palette->Count = 256;
    std::vector<ARGB> ramp = greyRamp();
    // The entries start right after the 8-byte header: 256 x 4 = 1024 bytes.
    std::memcpy(buffer.data() + 8, ramp.data(), 1024);
    ASSERT_EQ(GdipSetImagePalette(bitmap.get(), palette), Ok);

    // Prefilled with 0xcc, so any byte that GdipGetImagePalette did not write would differ from
    // buffer.
    std::vector<uint8_t> back(size_t(size), 0xcc);
    ASSERT_EQ(GdipGetImagePalette(bitmap.get(), reinterpret_cast<ColorPalette*>(back.data()), size),
              Ok);
    EXPECT_EQ(back, buffer);
    // A buffer one byte short of the palette size is refused.
    EXPECT_EQ(
        GdipGetImagePalette(bitmap.get(), reinterpret_cast<ColorPalette*>(back.data()), size - 1),
        InvalidParameter);

    // Only counts from 1 to 256 are accepted.
    palette->Count = 0;
    EXPECT_EQ(GdipSetImagePalette(bitmap.get(), palette), InvalidParameter);
    palette->Count = 257;
    EXPECT_EQ(GdipSetImagePalette(bitmap.get(), palette), InvalidParameter);
    EXPECT_EQ(GdipSetImagePalette(bitmap.get(), nullptr), InvalidParameter);

    // A direct-colour bitmap has an empty palette.
    BitmapOwner direct;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, direct.out()), Ok);
    ASSERT_EQ(GdipGetImagePaletteSize(direct.get(), &size), Ok);
    // Without a palette, the size is the bare structure size and Count comes back 0.
    EXPECT_EQ(size, INT(sizeof(ColorPalette)));
    ColorPalette empty{};
    ASSERT_EQ(GdipGetImagePalette(direct.get(), &empty, size), Ok);
    EXPECT_EQ(empty.Count, 0u);
}

TEST_F(Bitmap, DisposingTwiceOrAStrangePointerIsRefused) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
    EXPECT_EQ(GdipDisposeImage(bitmap), Ok);
    // Once disposed, the pointer is no longer recognised, so a second dispose and any later query
    // are refused.
    EXPECT_EQ(GdipDisposeImage(bitmap), InvalidParameter);
    EXPECT_EQ(GdipDisposeImage(nullptr), InvalidParameter);
    UINT width = 0;
    EXPECT_EQ(GdipGetImageWidth(bitmap, &width), InvalidParameter);
}
