// Painting device-independent bitmaps: orientation, source points, scan-line bands,
// stretching and row padding.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

// The picture every DIB here holds, in display coordinates (row 0 on top).
COLORREF picture(int x, int y) {
    // Each channel is a different linear function of the coordinates, masked to a byte, so
    // neighbouring pixels differ in every channel and any row or column shift shows as a mismatch.
    // For example, (3, 2) gives RGB(15, 14, 15).
    return RGB((x * 5) & 0xFF, (y * 7) & 0xFF, ((x + y) * 3) & 0xFF);
}

// A BottomUp DIB stores the last display row first in memory and gets a positive biHeight. A
// TopDown DIB stores display row 0 first and gets a negative biHeight.
enum class Order { BottomUp, TopDown };

// A DIB of the test picture: header, 256-entry grey palette for 8 bits (there the picture
// is index (x + y) & 0xFF), 5-5-5 pixels for 16 bits, and padded rows.
struct Dib {
    // BITMAPINFOHEADER followed by 256 RGBQUAD entries, so info() can view it as a BITMAPINFO. The
    // palette is written for every depth, but only 8-bit pixels index it.
    std::vector<uint8_t> header;
    // stride * height bytes, with rows in memory order (see Order), not display order.
    std::vector<uint8_t> bits;
    int width, height, bpp;
    Order order;

    Dib(int w, int h, int bitCount, Order o) : width(w), height(h), bpp(bitCount), order(o) {
        header.resize(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        BITMAPINFOHEADER bih{};
        bih.biSize = sizeof bih;
        bih.biWidth = w;
        bih.biHeight = o == Order::TopDown ? -h : h;
        bih.biPlanes = 1;
        bih.biBitCount = WORD(bitCount);
        std::memcpy(header.data(), &bih, sizeof bih);
        for (int i = 0; i < 256; ++i) {
            RGBQUAD q{BYTE(i), BYTE(i), BYTE(i), 0};
            std::memcpy(header.data() + sizeof bih + i * 4, &q, 4);
        }
        // Bytes per row are rounded up to a multiple of four. For width 47 that is 141 -> 144 at
        // 24 bits, 47 -> 48 at 8 bits and 94 -> 96 at 16 bits; 188 at 32 bits needs no padding.
        const int stride = (w * bitCount / 8 + 3) / 4 * 4;
        // Only pixel bytes are overwritten below, so the padding keeps 0xEE, and any pixel showing
        // it means a painter read past a row's pixels.
        bits.assign(size_t(stride) * h, 0xEE);  // padding bytes must never show
        for (int y = 0; y < h; ++y) {
            // Maps display row y to its memory row. In a bottom-up DIB with h = 33, display row 0
            // lives in memory row 32.
            int memRow = o == Order::TopDown ? y : h - 1 - y;
            uint8_t* row = bits.data() + size_t(memRow) * stride;
            for (int x = 0; x < w; ++x) {
                COLORREF c = picture(x, y);
                if (bitCount == 8) {
                    // With the grey palette, index v shows as RGB(v, v, v), which is what
                    // expected() returns for 8 bits.
                    row[x] = uint8_t((x + y) & 0xFF);
                    continue;
                }
                if (bitCount == 16) {  // 5 bits each, red highest
                    // Keeps the top five bits of each channel, with red in bits 10-14, green in
                    // 5-9 and blue in 0-4; bit 15 stays zero. Picture point (3, 2) = RGB(15, 14,
                    // 15) packs to 1 << 10 | 1 << 5 | 1.
                    uint16_t v = uint16_t((GetRValue(c) >> 3) << 10 | (GetGValue(c) >> 3) << 5 |
                                          GetBValue(c) >> 3);
                    std::memcpy(row + x * 2, &v, 2);
                    continue;
                }
                // 24- and 32-bit pixels are stored blue, green, red; the fourth byte of a 32-bit
                // pixel is zero.
                uint8_t* p = row + x * (bitCount / 8);
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
                if (bitCount == 32)
                    p[3] = 0;
            }
        }
    }

    const BITMAPINFO* info() const { return reinterpret_cast<const BITMAPINFO*>(header.data()); }
    // The colour a correct painter shows for picture point (x, y) at this DIB's depth, after the
    // precision lost in storing it.
    COLORREF expected(int x, int y) const {
        if (bpp == 8) {
            int v = (x + y) & 0xFF;
            return RGB(v, v, v);
        }
        const COLORREF c = picture(x, y);
        if (bpp == 16) {
            // Drops the low three bits, then scales 0..31 back to 0..255 with integer division:
            // 255 -> 31 -> 255, and 15 -> 1 -> 8.
            auto widen = [](int v8) { return (v8 >> 3) * 255 / 31; };
            return RGB(widen(GetRValue(c)), widen(GetGValue(c)), widen(GetBValue(c)));
        }
        return c;
    }
    // Same rounding as the constructor. Tests use it to find where a memory row starts.
    int stride() const { return (width * bpp / 8 + 3) / 4 * 4; }
};

// Compares a canvas region with the picture shifted by (sx, sy); reports the first mismatch.
::testing::AssertionResult showsPicture(const Canvas& c, const Dib& dib, int dstX, int dstY, int w,
                                        int h, int srcX, int srcY) {
    // Canvas pixel (dstX + x, dstY + y) must equal expected(srcX + x, srcY + y). The loop stops at
    // the first difference and prints both colours in hex.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (c.at(dstX + x, dstY + y) != dib.expected(srcX + x, srcY + y))
                return ::testing::AssertionFailure()
                       << "at " << dstX + x << "," << dstY + y << " got " << std::hex
                       << c.at(dstX + x, dstY + y) << " want " << dib.expected(srcX + x, srcY + y);
    return ::testing::AssertionSuccess();
}

struct Format {
    int bpp;
    Order order;
};

class DibFormats : public ::testing::TestWithParam<Format> {};

TEST_P(DibFormats, SetDIBitsToDevicePaintsTheWholePictureUpright) {
    const Format f = GetParam();
    Dib dib(47, 33, f.bpp, f.order);  // odd width: 24-bit rows carry padding
    Canvas c(60, 40, RGB(1, 1, 1));
    EXPECT_EQ(SetDIBitsToDevice(c.dc(), 5, 4, 47, 33, 0, 0, 0, 33, dib.bits.data(), dib.info(),
                                DIB_RGB_COLORS),
              33);
    EXPECT_TRUE(showsPicture(c, dib, 5, 4, 47, 33, 0, 0));
    EXPECT_EQ(c.at(52, 4), RGB(1, 1, 1));  // nothing beyond the picture
    EXPECT_EQ(c.at(5, 37), RGB(1, 1, 1));
}

// The source rectangle is inclusive, so it covers 16 columns (13..28) and 12 rows (9..20). The
// same ySrc formula is used for both orders: display row 20 of a 33-row picture is 33 - 20 - 1 =
// 12 rows above the bottom row.
TEST_P(DibFormats, OneToOneCropCountsTheSourcePointFromTheBottomRow) {
    const Format f = GetParam();
    Dib dib(47, 33, f.bpp, f.order);
    Canvas c(20, 20);
    // Picture rows 9..20 and columns 13..28, as the zoom view asks for them.
    const RECT src{13, 9, 28, 20};
    const int h = dib.height;
    SetDIBitsToDevice(c.dc(), 2, 3, src.right - src.left + 1, src.bottom - src.top + 1, src.left,
                      h - src.bottom - 1, 0, h, dib.bits.data(), dib.info(), DIB_RGB_COLORS);
    EXPECT_TRUE(showsPicture(c, dib, 2, 3, 16, 12, 13, 9));
    // Column 18 = 2 + 16 and row 15 = 3 + 12 are the first pixels past the crop; they must stay
    // black.
    EXPECT_EQ(c.at(18, 3), RGB(0, 0, 0));
    EXPECT_EQ(c.at(2, 15), RGB(0, 0, 0));
}

TEST_P(DibFormats, ScanLineBandsOfOneRowBuildThePicture) {
    const Format f = GetParam();
    Dib dib(47, 33, f.bpp, f.order);
    Canvas c(47, 33, RGB(1, 1, 1));
    // Each call passes one memory row as a one-line band. The bits pointer is advanced to that
    // row, and the band is placed at its scan line. For bottom-up DIBs, memory row r is scan line
    // r.
    for (int memRow = 0; memRow < 33; ++memRow) {
        // Scan lines count from the bottom: a top-down picture's first row is scan line 32.
        UINT scan = f.order == Order::TopDown ? UINT(32 - memRow) : UINT(memRow);
        EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 47, 33, 0, 0, scan, 1,
                                    dib.bits.data() + size_t(memRow) * dib.stride(), dib.info(),
                                    DIB_RGB_COLORS),
                  1);
    }
    EXPECT_TRUE(showsPicture(c, dib, 0, 0, 47, 33, 0, 0));
}

// Going from 640x480 to 320x240, destination pixel (x, y) must show the source pixel under its
// centre: x + 0.5 doubled is 2x + 1. The return value 480 is the number of source scan lines.
TEST_P(DibFormats, StretchDIBitsHalvesByTheNearestPixel) {
    const Format f = GetParam();
    Dib dib(640, 480, f.bpp, f.order);
    Canvas c(320, 240);
    EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 320, 240, 0, 0, 640, 480, dib.bits.data(), dib.info(),
                            DIB_RGB_COLORS, SRCCOPY),
              480);
    // ASSERT_EQ leaves the test at the first wrong pixel instead of reporting up to 76800
    // failures.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(c.at(x, y), dib.expected(2 * x + 1, 2 * y + 1)) << x << "," << y;
}

TEST_P(DibFormats, StretchDIBitsOfTheSameSizeCopiesOneToOne) {
    const Format f = GetParam();
    Dib dib(47, 33, f.bpp, f.order);
    Canvas c(47, 33);
    StretchDIBits(c.dc(), 0, 0, 47, 33, 0, 0, 47, 33, dib.bits.data(), dib.info(), DIB_RGB_COLORS,
                  SRCCOPY);
    EXPECT_TRUE(showsPicture(c, dib, 0, 0, 47, 33, 0, 0));
}

// Seven formats: 24, 32 and 8 bits in both orders, and 16 bits bottom-up only. The name generator
// yields names such as "24TopDown".
INSTANTIATE_TEST_SUITE_P(Formats, DibFormats,
                         ::testing::Values(Format{24, Order::BottomUp}, Format{24, Order::TopDown},
                                           Format{32, Order::BottomUp}, Format{32, Order::TopDown},
                                           Format{8, Order::BottomUp}, Format{8, Order::TopDown},
                                           Format{16, Order::BottomUp}),
                         [](const ::testing::TestParamInfo<Format>& i) {
                             return std::to_string(i.param.bpp) +
                                    (i.param.order == Order::TopDown ? "TopDown" : "BottomUp");
                         });

// 4x3 is enlarged three times in each direction, so destination (7, 5) must show picture(2, 1). At
// 24 bits expected() equals picture(), so picture() is compared directly.
TEST(StretchDIBits, EnlargesEachSourcePixelIntoABlock) {
    Dib dib(4, 3, 24, Order::TopDown);
    Canvas c(12, 9);
    StretchDIBits(c.dc(), 0, 0, 12, 9, 0, 0, 4, 3, dib.bits.data(), dib.info(), DIB_RGB_COLORS,
                  SRCCOPY);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(c.at(x, y), picture(x / 3, y / 3)) << x << "," << y;
}

TEST(StretchDIBits, SourceRowsCountInTheDibsOwnOrder) {
    // ySrc 1 with 3 rows: from the bottom of a bottom-up DIB (display rows 4..6 of 8), from
    // the top of a top-down one (display rows 1..3).
    for (Order order : {Order::BottomUp, Order::TopDown}) {
        Dib dib(10, 8, 24, order);
        Canvas c(4, 3);
        StretchDIBits(c.dc(), 0, 0, 4, 3, 2, 1, 4, 3, dib.bits.data(), dib.info(), DIB_RGB_COLORS,
                      SRCCOPY);
        // In the bottom-up DIB of 8 rows, rows 1..3 counted from the bottom are display rows 8 - 1
        // - 3 = 4 up to 6.
        const int top = order == Order::BottomUp ? 4 : 1;
        EXPECT_TRUE(showsPicture(c, dib, 0, 0, 4, 3, 2, top))
            << (order == Order::BottomUp ? "bottom-up" : "top-down");
    }
}

// A negative width with origin x = 20 spans destination columns 20 down to 0, so column x must
// show picture column 20 - x.
TEST(StretchDIBits, NegativeDestinationWidthMirrors) {
    for (int bpp : {24, 32}) {
        Dib dib(21, 4, bpp, Order::TopDown);
        Canvas c(21, 4);
        StretchDIBits(c.dc(), 20, 0, -21, 4, 0, 0, 21, 4, dib.bits.data(), dib.info(),
                      DIB_RGB_COLORS, SRCCOPY);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 21; ++x)
                EXPECT_EQ(c.at(x, y), picture(20 - x, y)) << bpp << " bits at " << x << "," << y;
    }
}

// Blits that differ in one thing only (depth, row length, mirroring, first column), more of
// them than are remembered between calls, repeated in turn: each must keep its own columns.
TEST(StretchDIBits, InterleavedGeometriesEachReadTheirOwnColumns) {
    struct Case {
        const char* name;
        int bpp;
        int srcWidth;
        int srcX;
        bool mirror;
    };
    // "longer rows" changes only the row length (151), "shifted" changes only the first column
    // (3), "mirrored" only the direction and "32-bit" only the depth. Each DIB is srcWidth + srcX
    // wide, so the 150-column source always fits.
    const Case cases[] = {
        {"24-bit", 24, 150, 0, false},      {"32-bit", 32, 150, 0, false},
        {"longer rows", 24, 151, 0, false}, {"mirrored", 24, 150, 0, true},
        {"shifted", 24, 150, 3, false},
    };
    std::vector<Dib> dibs;
    for (const Case& k : cases)
        dibs.emplace_back(k.srcWidth + k.srcX, 60, k.bpp, Order::TopDown);
    // Three rounds make each geometry repeat after every other one has run.
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& k = cases[i];
            Canvas c(50, 20);
            // When mirrored, origin 49 with width -50 covers columns 49 down to 0.
            StretchDIBits(c.dc(), k.mirror ? 49 : 0, 0, k.mirror ? -50 : 50, 20, k.srcX, 0, 150, 60,
                          dibs[i].bits.data(), dibs[i].info(), DIB_RGB_COLORS, SRCCOPY);
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 50; ++x) {
                    // 150 source columns map to 50 and 60 rows to 20, both by a factor of three.
                    // Centre sampling gives (2c + 1) * 150 / 100 = 3c + 1, so column 10 reads
                    // source column 31 + srcX, and row y reads 3y + 1.
                    const int column = k.mirror ? 49 - x : x;
                    ASSERT_EQ(c.at(x, y), dibs[i].expected(k.srcX + (2 * column + 1) * 150 / 100,
                                                           (2 * y + 1) * 60 / 40))
                        << k.name << " round " << round << " at " << x << "," << y;
                }
        }
    }
}

// With BI_BITFIELDS, the three DWORD masks after the header pick out red, green and blue, and each
// field is scaled to 8 bits. The 5-6-5 blue value 0x0010 is 16 of 31, and 16 * 255 / 31 truncates
// to 131.
TEST(Dibs, BitfieldMasksPickTheChannels) {
    struct Case {
        WORD bpp;
        DWORD masks[3];
        uint32_t pixel;
        COLORREF expected;
    };
    const Case cases[] = {
        {16, {0xF800, 0x07E0, 0x001F}, 0xF800, RGB(255, 0, 0)},  // 5-6-5
        {16, {0xF800, 0x07E0, 0x001F}, 0x07E0, RGB(0, 255, 0)},
        {16, {0xF800, 0x07E0, 0x001F}, 0x0010, RGB(0, 0, 131)},
        {32,
         {0x000000FF, 0x0000FF00, 0x00FF0000},
         0x00332211,
         RGB(0x11, 0x22, 0x33)},                                                 // red lowest
        {32, {0xFFC00000, 0x003FF000, 0x00000FFC}, 0xFFC00000, RGB(255, 0, 0)},  // 10 bits each
    };
    for (const Case& k : cases) {
        // Places the masks directly after the header, where a BITMAPINFO with bitfields expects
        // them.
        struct {
            BITMAPINFOHEADER h;
            DWORD masks[3];
        } info{};
        info.h.biSize = sizeof(BITMAPINFOHEADER);
        info.h.biWidth = 1;
        info.h.biHeight = 1;
        info.h.biPlanes = 1;
        info.h.biBitCount = k.bpp;
        info.h.biCompression = BI_BITFIELDS;
        std::memcpy(info.masks, k.masks, sizeof k.masks);
        // A single pixel fits in four bytes, which is also its whole padded row at 16 or 32 bits.
        const uint32_t bits = k.pixel;
        Canvas c(1, 1);
        EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 1, 1, 0, 0, 0, 1, &bits,
                                    reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS),
                  1);
        EXPECT_EQ(c.at(0, 0), k.expected) << std::hex << k.pixel;
    }
}

// Each header differs from a valid 24-bit one in one field. Both painters must reject every one of
// them, return 0 and leave the canvas untouched.
TEST(Dibs, UnsupportedOrBrokenHeadersPaintNothing) {
    Dib good(8, 8, 24, Order::BottomUp);
    // Copies the good header, palette included, and applies one change to the copied
    // BITMAPINFOHEADER.
    auto with = [&](auto change) {
        std::vector<uint8_t> h = good.header;
        change(*reinterpret_cast<BITMAPINFOHEADER*>(h.data()));
        return h;
    };
    const std::vector<uint8_t> headers[] = {
        with([](BITMAPINFOHEADER& h) { h.biBitCount = 7; }),
        with([](BITMAPINFOHEADER& h) { h.biSize = 20; }),
        with([](BITMAPINFOHEADER& h) { h.biWidth = 0; }),
        with([](BITMAPINFOHEADER& h) { h.biWidth = -8; }),
        with([](BITMAPINFOHEADER& h) { h.biHeight = 0; }),
        with([](BITMAPINFOHEADER& h) { h.biCompression = 1; }),  // run-length coded
        with([](BITMAPINFOHEADER& h) { h.biWidth = INT32_MAX; }),
    };
    Canvas c(10, 10);
    const std::vector<COLORREF> before = c.snapshot();
    for (const auto& h : headers) {
        auto* info = reinterpret_cast<const BITMAPINFO*>(h.data());
        EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 8, 8, 0, 0, 0, 8, good.bits.data(), info,
                                    DIB_RGB_COLORS),
                  0);
        EXPECT_EQ(StretchDIBits(c.dc(), 0, 0, 10, 10, 0, 0, 8, 8, good.bits.data(), info,
                                DIB_RGB_COLORS, SRCCOPY),
                  0);
    }
    // The calls below use the valid header but pass null bits, a null DC, and a start scan line of
    // 8 on an 8-line DIB, whose scan lines are 0..7.
    EXPECT_EQ(
        SetDIBitsToDevice(c.dc(), 0, 0, 8, 8, 0, 0, 0, 8, nullptr, good.info(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(SetDIBitsToDevice(nullptr, 0, 0, 8, 8, 0, 0, 0, 8, good.bits.data(), good.info(),
                                DIB_RGB_COLORS),
              0);
    EXPECT_EQ(SetDIBitsToDevice(c.dc(), 0, 0, 8, 8, 0, 0, 8, 1, good.bits.data(), good.info(),
                                DIB_RGB_COLORS),
              0);
    EXPECT_TRUE(changedSince(c, before).empty());
}

// The bits pointer handed back is the bitmap's own memory. SetPixelV at display (4, 0) must land
// in memory row 0 for top-down and row 2 for bottom-up, at byte offset 4 * bytes per pixel. Stride
// for 5 pixels is 16 at 24 bits and 20 at 32 bits.
TEST(CreateDIBSection, DrawingShowsInTheCallersPixelsInTheirLayout) {
    for (int bpp : {24, 32}) {
        for (Order order : {Order::BottomUp, Order::TopDown}) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = 5;
            info.bmiHeader.biHeight = order == Order::TopDown ? -3 : 3;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = WORD(bpp);
            void* bits = nullptr;
            HDC dc = CreateCompatibleDC(nullptr);
            HBITMAP bmp = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            ASSERT_NE(bmp, nullptr);
            ASSERT_NE(bits, nullptr);
            HGDIOBJ old = SelectObject(dc, bmp);
            SetPixelV(dc, 4, 0, RGB(10, 20, 30));  // top right
            const int stride = (5 * bpp / 8 + 3) / 4 * 4;
            const int memRow = order == Order::TopDown ? 0 : 2;
            const uint8_t* p = static_cast<uint8_t*>(bits) + memRow * stride + 4 * (bpp / 8);
            EXPECT_EQ(p[0], 30) << bpp;  // blue first
            EXPECT_EQ(p[1], 20) << bpp;
            EXPECT_EQ(p[2], 10) << bpp;
            DIBSECTION ds{};
            // Given a DIBSECTION-sized buffer, GetObject must fill all of it and report the padded
            // stride and the same bits pointer.
            EXPECT_EQ(GetObject(bmp, sizeof ds, &ds), int(sizeof ds));
            EXPECT_EQ(ds.dsBm.bmBitsPixel, bpp);
            EXPECT_EQ(ds.dsBm.bmWidthBytes, stride);
            EXPECT_EQ(ds.dsBm.bmBits, bits);
            // The old bitmap is restored before the DIB section is deleted.
            SelectObject(dc, old);
            DeleteObject(bmp);
            DeleteDC(dc);
        }
    }
}

}  // namespace
