// The Motion-JPEG decoder keeps one libjpeg object from frame to frame; what one frame
// defines must not change how a later frame decodes.
#include <gtest/gtest.h>

#include <vector>

#include "WebcamJpeg.h"
#include "dshow/sources/FrameLayout.h"
#include "dshow/sources/V4L2MjpegDecoder.h"

using dshow::sources::V4L2MjpegDecoder;

namespace {

constexpr int Width = 64, Height = 32;

// A top-down B,G,R picture with detail in every block, so that the tables matter.
std::vector<BYTE> picture(int seed) {
    std::vector<BYTE> bgr;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            bgr.insert(bgr.end(), {BYTE(x * 4 + seed), BYTE((x ^ y) * 8), BYTE(y * 7 + seed * x)});
    return bgr;
}

std::vector<BYTE> jpeg(int seed, HuffmanTables tables) {
    const std::vector<BYTE> bgr = picture(seed);
    return webcamJpeg(bgr.data(), Width, Height, size_t(Width) * 3, tables);
}

std::vector<BYTE> frame() {
    return std::vector<BYTE>(dshow::sources::frameBytes(Width, Height));
}

}  // namespace

// Webcams that leave out the Huffman tables rely on the standard ones, whatever an earlier
// frame defined, whether it decoded or was cut short after its tables.
TEST(V4L2MjpegDecoder, AFrameWithoutHuffmanTablesDecodesWithTheStandardOnes) {
    const std::vector<BYTE> bare = jpeg(3, HuffmanTables::Omitted);
    std::vector<BYTE> expected = frame();
    ASSERT_TRUE(
        V4L2MjpegDecoder().decode(bare.data(), bare.size(), Width, Height, expected.data()));

    const std::vector<BYTE> own = jpeg(9, HuffmanTables::Optimised);
    const std::vector<BYTE> cutShort(own.begin(), own.begin() + own.size() / 2);
    struct Case {
        const char* before;
        const std::vector<BYTE>& bytes;
        bool decodes;
    };
    for (const Case& c : {Case{"whole frame with its own tables", own, true},
                          Case{"frame cut short after its own tables", cutShort, false}}) {
        SCOPED_TRACE(c.before);
        V4L2MjpegDecoder decoder;
        std::vector<BYTE> first = frame(), second = frame();
        EXPECT_EQ(decoder.decode(c.bytes.data(), c.bytes.size(), Width, Height, first.data()),
                  c.decodes);
        ASSERT_TRUE(decoder.decode(bare.data(), bare.size(), Width, Height, second.data()));
        EXPECT_TRUE(second == expected) << "decoded with the earlier frame's tables";
    }
}
