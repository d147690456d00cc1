/*
 * Checks the frame layout helpers: each row is three bytes per pixel rounded up to a multiple of
 * four, and a top-down copy reverses the row order and zeroes each row's padding.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "dshow/sources/FrameLayout.h"

TEST(FrameLayout, StrideRoundsRowsUpToFourBytes) {
    // Width 5 is 15 bytes, rounded up to 16; width 47 is 141 bytes, rounded up to 144.
    const struct {
        LONG width;
        LONG stride;
    } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {47, 144}, {640, 1920}};
    for (const auto& c : cases)
        EXPECT_EQ(dshow::sources::frameStride(c.width), c.stride) << "width " << c.width;
}

TEST(FrameLayout, TopDownRowsLandBottomUpWithClearedPadding) {
    // 5 x 3 pixels, source rows 20 bytes apart (15 used); frame rows are 16 bytes.
    constexpr LONG Width = 5, Height = 3;
    BYTE src[Height][20];
    for (int y = 0; y < Height; ++y)
        for (int i = 0; i < 20; ++i)
            src[y][i] = static_cast<BYTE>(y * 50 + i);
    BYTE dst[Height * 16];
    // The 0xAA fill makes the check on byte 15 prove that the copy cleared the padding.
    std::memset(dst, 0xAA, sizeof dst);

    dshow::sources::copyTopDownToFrame(&src[0][0], 20, Width, Height, dst);

    for (int y = 0; y < Height; ++y) {
        // Source row y lands at frame row Height - 1 - y, so source row 0 is the last frame row.
        const BYTE* row = dst + (Height - 1 - y) * 16;
        EXPECT_EQ(0, std::memcmp(row, src[y], 15)) << "source row " << y;
        EXPECT_EQ(row[15], 0) << "padding of source row " << y;
    }
}
