/*
 * Checks the DIB helpers: DibCreate builds a block holding only the header, which points at pixels
 * the caller owns, and the accessors read that block back. A packed DIB made by GlobalAlloc is
 * read through the same accessors. The tests pin the size rules: bits per pixel from the type, the
 * padded row stride and the stored image size. They also pin the limits at which creation is
 * refused, the grey table of 8-bit images, the lock count held while an image lives, and how null
 * and stale handles behave. Every image is passed to DibDestroy, which frees the block but leaves
 * the caller's pixels alone.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "RovUtil/RovUtil.h"

namespace {

// Lets tests read the BITMAPINFOHEADER fields directly. DibGetHeader gives null for a null handle,
// so callers must pass a live image.
const BITMAPINFOHEADER* infoOf(HDIB dib) {
    return static_cast<const BITMAPINFOHEADER*>(DibGetHeader(dib));
}

}  // namespace

// Type 16 is the first type refused. Type 15, at 120 bits, is still accepted in the extreme-size
// test.
TEST(DibCreate, RefusesZeroSizesNegativeAlignAndOversizedTypes) {
    char pixels[64];
    EXPECT_EQ(DibCreate(pixels, 0, 2, 3, 4), nullptr);
    EXPECT_EQ(DibCreate(pixels, 2, 0, 3, 4), nullptr);
    EXPECT_EQ(DibCreate(pixels, 2, 2, 3, -1), nullptr);
    EXPECT_EQ(DibCreate(pixels, 2, 2, 16, 4), nullptr) << "16 x 8 bits does not fit a byte";
    EXPECT_EQ(DibCreate(pixels, 2, 2, -1, 4), nullptr);
    // Align 0 stores the unpadded image size, yet the stride reported by DibGetRowStride is still
    // padded to 4, as the table below shows.
    HDIB dib = DibCreate(pixels, 2, 2, 3, 0);
    EXPECT_NE(dib, nullptr) << "align 0 is accepted";
    DibDestroy(dib);
}

// The accessors report the magnitudes of negative sizes, but only the height keeps its sign in the
// header (biHeight -480 marks a top-down image). The stride is 640 x 3 = 1920, already a multiple
// of 4, so biSizeImage is 1920 x 480 = 921600.
TEST(DibCreate, NegativeSizesGiveATopDownImage) {
    std::vector<BYTE> pixels(640 * 480 * 3);
    HDIB dib = DibCreate(pixels.data(), -640, -480, 3, 4);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DibGetWidth(dib), 640);
    EXPECT_EQ(DibGetHeight(dib), 480);
    EXPECT_EQ(DibGetBitCount(dib), 24);
    EXPECT_EQ(DibGetRowStride(dib), 1920);
    // The bits pointer is the caller's buffer itself, not a copy, which is what DibIsWrapper
    // reporting 1 stands for.
    EXPECT_EQ(DibGetBits(dib), pixels.data());
    EXPECT_EQ(DibIsWrapper(dib), 1);
    const BITMAPINFOHEADER* h = infoOf(dib);
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 640);
    EXPECT_EQ(h->biHeight, -480);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biCompression, static_cast<DWORD>(BI_RGB));
    EXPECT_EQ(h->biSizeImage, 921600u);
    EXPECT_EQ(h->biClrUsed, 0u);
    DibDestroy(dib);
}

// Types 0 and 1 both give 8 bits; other types give (type + 1) x 8. Example: 10 pixels at 24 bits
// is 30 bytes, padded to a stride of 32. Two rows store 64 with align 4, but 10 x 3 x 2 = 60 with
// align 0. Type 7 gives 56 bits, so 3 pixels take exactly 21 bytes, padded to 24.
TEST(DibCreate, SizeRuleAndStrideTable) {
    struct Case {
        int width, height, type, align;
        int bitCount;
        DWORD sizeImage;
        int stride;
    } cases
        [] =
            {
                {10, 2, 3, 4, 24, 64, 32},
                {10, 2, 3, 0, 24, 60, 32},  // unpadded size stored, stride still padded
                {5, 3, 0, 4, 8, 24, 8},
                {5, 3, 1, 4, 8, 24, 8},
                {5, 3, 2, 4, 16, 36, 12},
                {5, 3, 4, 4, 32, 60, 20},
                {3, 1, 7, 4, 56, 24, 24},
                {47, 33, 3, 4, 24, 33 * 144, 144},
            };
    // 8 KB covers the largest case, 33 rows of 144 bytes (4752 bytes), since 47 x 3 = 141 pads to
    // 144.
    for (const Case& c : cases) {
        std::vector<BYTE> pixels(8192);
        HDIB dib = DibCreate(pixels.data(), c.width, c.height, c.type, c.align);
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(DibGetBitCount(dib), c.bitCount) << "type " << c.type;
        EXPECT_EQ(infoOf(dib)->biSizeImage, c.sizeImage) << c.width << "x" << c.height;
        EXPECT_EQ(DibGetRowStride(dib), c.stride) << c.width << "x" << c.height;
        DibDestroy(dib);
    }
}

// Sizes at and past the limits: a row stride must fit an int and the pixel bytes a BMP's
// 32-bit size field (less its headers and a 256-entry table). Nothing is allocated for the
// pixels, so an accepted image costs only its header.
TEST(DibCreate, ExtremeSizesAreRefusedOrFitEveryAccessor) {
    const long long maxBytes = 0xFFFFFFFFLL - 14 - 40 - 1024;
    // Worked limits. 715827881 x 3 = 2147483643 pads to 2147483644, while one more pixel pads to
    // 2^31, which no int holds. 143165576 x 15 bytes = 2147483640. 1073741554 rows of stride 4
    // give 4294966216, within maxBytes = 4294966217, but one more row does not fit. With align
    // INT_MAX the stored size of a one-byte row is padded to INT_MAX, while the stride stays 4.
    struct Case {
        int width, height, type, align;
        long long sizeImage;  // -1: refused
        long long stride;
    } cases[] = {
        {INT_MAX, INT_MAX, 3, 4, -1, 0},
        {INT_MIN, 1, 0, 4, -1, 0},
        {1 << 30, 1, 3, 4, -1, 0},                     // a 3 GB row
        {715827882, 1, 3, 4, -1, 0},                   // 24 bits: stride 2^31
        {715827881, 1, 3, 4, 2147483644, 2147483644},  // the widest 24-bit row
        {INT_MAX, 1, 0, 4, -1, 0},                     // padding takes it to 2^31
        {-(INT_MAX - 3), -1, 0, 4, INT_MAX - 3, INT_MAX - 3},
        {INT_MAX - 3, 1, 0, 0, INT_MAX - 3, INT_MAX - 3},
        {143165576, 1, 15, 4, 2147483640, 2147483640},  // 120 bits a pixel
        {143165577, 1, 15, 4, -1, 0},
        {1, 1073741554, 0, 4, 4 * 1073741554LL, 4},  // padded rows: the most bytes
        {1, 1073741555, 0, 4, -1, 0},
        {1, 1073741555, 0, 0, -1, 0},  // unpadded size fits, stride x rows not
        {1, 1, 0, INT_MAX, INT_MAX, 4},
        {1, 2, 0, INT_MAX, -1, 0},  // 2 rows of 2^31 - 1
        {2, 1, 0, INT_MAX, INT_MAX, 4},
        {INT_MAX, INT_MAX, 15, INT_MAX, -1, 0},
    };
    for (const Case& c : cases) {
        std::string name = std::to_string(c.width) + " x " + std::to_string(c.height) + " type " +
                           std::to_string(c.type) + " align " + std::to_string(c.align);
        // Null pixels are accepted because only the header is built. A refused case returns null,
        // which DibDestroy ignores.
        HDIB dib = DibCreate(nullptr, c.width, c.height, c.type, c.align);
        if (c.sizeImage < 0) {
            EXPECT_EQ(dib, nullptr) << name;
            DibDestroy(dib);
            continue;
        }
        ASSERT_NE(dib, nullptr) << name;
        // Guards the table itself: no accepted case may list a size past the BMP limit.
        EXPECT_LE(c.sizeImage, maxBytes) << name;
        EXPECT_EQ(infoOf(dib)->biSizeImage, static_cast<DWORD>(c.sizeImage)) << name;
        EXPECT_EQ(DibGetRowStride(dib), c.stride) << name;
        // std::abs is reached only for accepted cases, so INT_MIN never gets here.
        EXPECT_EQ(DibGetWidth(dib), std::abs(c.width)) << name;
        EXPECT_EQ(DibGetHeight(dib), std::abs(c.height)) << name;
        DibDestroy(dib);
    }
}

// The 256-entry table sits right after the 40-byte header. Entries 200 and 255 hold their own
// index in all four bytes, and the table takes 256 x 4 = 1024 bytes.
TEST(DibCreate, EightBitImagesCarryAGreyRamp) {
    BYTE pixels[16];
    for (int type : {0, 1}) {
        HDIB dib = DibCreate(pixels, 4, 4, type, 4);
        const BITMAPINFOHEADER* h = infoOf(dib);
        EXPECT_EQ(h->biClrUsed, 256u);
        const BYTE* table = reinterpret_cast<const BYTE*>(h + 1);
        EXPECT_EQ(std::memcmp(table + 4 * 200, "\xc8\xc8\xc8\xc8", 4), 0);
        EXPECT_EQ(std::memcmp(table + 4 * 255, "\xff\xff\xff\xff", 4), 0);
        EXPECT_EQ(DibHeaderGetNumColors(h), 256);
        EXPECT_EQ(DibHeaderGetPaletteSize(h), 1024);
        DibDestroy(dib);
    }
}

// The live image's global block stays locked twice. Each accessor adds a lock and releases it
// again, so the count returns to 2.
TEST(DibCreate, LocksStandWhileTheImageLivesAndPixelsSurviveDestroy) {
    std::vector<BYTE> pixels(32, 0xAB);
    HDIB dib = DibCreate(pixels.data(), 2, 2, 3, 4);
    EXPECT_EQ(GlobalFlags(dib) & GMEM_LOCKCOUNT, 2u);
    for (int i = 0; i < 10; ++i)
        DibGetWidth(dib);
    EXPECT_EQ(GlobalFlags(dib) & GMEM_LOCKCOUNT, 2u) << "accessors lock and unlock in pairs";
    DibDestroy(dib);
    // GlobalFlags of a freed handle is GMEM_INVALID_HANDLE. The caller's 32 bytes still hold 0xAB.
    EXPECT_EQ(GlobalFlags(dib), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "block freed";
    EXPECT_EQ(pixels, std::vector<BYTE>(32, 0xAB));
}

// Every accessor gives 0 or null for a null handle, and both free calls ignore it. After
// DibDestroy the same handle also reads as 0 and null.
TEST(DibAccessors, NullAndStaleHandles) {
    EXPECT_EQ(DibGetWidth(nullptr), 0);
    EXPECT_EQ(DibGetHeight(nullptr), 0);
    EXPECT_EQ(DibGetBitCount(nullptr), 0);
    EXPECT_EQ(DibGetBits(nullptr), nullptr);
    EXPECT_EQ(DibGetHeader(nullptr), nullptr);
    EXPECT_EQ(DibIsWrapper(nullptr), 0);
    DibDestroy(nullptr);
    DibFreeGlobal(nullptr);
    BYTE pixels[32];
    HDIB dib = DibCreate(pixels, 2, 2, 3, 4);
    DibDestroy(dib);
    EXPECT_EQ(DibGetWidth(dib), 0);
    EXPECT_EQ(DibGetBits(dib), nullptr);
    DibDestroy(dib);  // a stale handle is refused, not freed twice
}

// A packed DIB is one global block holding the header, colour table and pixels, and GHND
// zero-fills it. Core-header entries are 3 bytes, so 256 take 768 and the bits start at 12 + 768 =
// 780.
TEST(DibPacked, CoreAndInfoHeaders) {
    // Packed 8-bit bitmap behind a 12-byte core header: 256 three-byte entries.
    HGLOBAL packed = GlobalAlloc(GHND, 12 + 768 + 16);
    auto* core = static_cast<BITMAPCOREHEADER*>(GlobalLock(packed));
    core->bcSize = 12;
    core->bcWidth = 4;
    core->bcHeight = 4;
    core->bcPlanes = 1;
    core->bcBitCount = 8;
    // A block not built by DibCreate reads as no wrapper, yet the accessors still read its header.
    EXPECT_EQ(DibIsWrapper(packed), 0);
    EXPECT_EQ(DibGetWidth(packed), 4);
    EXPECT_EQ(DibGetBitCount(packed), 8);
    EXPECT_EQ(DibHeaderGetNumColors(core), 256);
    EXPECT_EQ(DibHeaderGetPaletteSize(core), 768);
    EXPECT_EQ(DibGetBits(packed), reinterpret_cast<BYTE*>(core) + 780);
    // DibDestroy frees a packed block too, leaving the whole allocation invalid.
    DibDestroy(packed);
    EXPECT_EQ(GlobalFlags(packed), static_cast<UINT>(GMEM_INVALID_HANDLE));

    // With an info header, 24 bits has no table. Below 24 bits the colour count is biClrUsed when
    // non-zero, else 2^bitCount, at 4 bytes an entry. Example: 8 bits with biClrUsed 100 gives 100
    // colours and 400 bytes.
    BITMAPINFOHEADER info{};
    info.biSize = 40;
    struct Case {
        WORD bitCount;
        DWORD clrUsed;
        WORD colors;
        WORD paletteSize;
    } cases[] = {
        {24, 0, 0, 0}, {4, 0, 16, 64}, {1, 0, 2, 8}, {8, 100, 100, 400}, {8, 0, 256, 1024}};
    for (const Case& c : cases) {
        info.biBitCount = c.bitCount;
        info.biClrUsed = c.clrUsed;
        EXPECT_EQ(DibHeaderGetNumColors(&info), c.colors) << c.bitCount << "/" << c.clrUsed;
        EXPECT_EQ(DibHeaderGetPaletteSize(&info), c.paletteSize);
    }
    // The header height is reported as a magnitude. The header accessors also accept null.
    info.biHeight = -7;
    EXPECT_EQ(DibHeaderGetHeight(&info), 7);
    EXPECT_EQ(DibHeaderGetWidth(nullptr), 0);
    EXPECT_EQ(DibHeaderGetBits(nullptr), nullptr);
}
