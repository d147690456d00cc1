/*
 * Tests a four-slot frame ring. Allocate sizes the slots and restarts both indices at 0. Each
 * Store copies a bottom-up frame into the next slot with its rows reversed, publishes that slot as
 * latestIndex and returns its image. A short or null frame is dropped and leaves the indices
 * unchanged. With no images, Store still moves the indices on but returns null. CLatestFrame reads
 * whichever slot was published last.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FrameHelpers.h"
#include "FrameRing.h"

namespace {

// Each test gets a fresh ring, and TearDown frees it even when an ASSERT ends the test early.
class FrameRingTest : public ::testing::Test {
protected:
    void TearDown() override { ring.Free(); }
    FrameRing ring;
};

// 5 pixels make 15 bytes a row, padded to 16: the copy must move whole strides.
constexpr int W = 5;
// With W = 5, one frame is 3 rows × 16 bytes = 48 bytes, and the last byte of each row is padding.
constexpr int H = 3;

// Allocate publishes slot 0, so the first Store lands in slot 1, and six Stores wrap round as 1,
// 2, 3, 0, 1, 2.
TEST_F(FrameRingTest, FramesGoToTheNextSlotUpsideDown) {
    ring.Allocate(W, H, Rgb24Header(W, H, 0));
    ASSERT_NE(ring.images[0], nullptr);
    EXPECT_EQ(DibGetRowStride(ring.images[0]), 16);
    EXPECT_EQ(ring.latestIndex.load(), 0);
    const int expectedSlots[] = {1, 2, 3, 0, 1, 2};
    for (int n = 0; n < 6; ++n) {
        // Tags run 16, 32, …, 96. Even with the row offset of at most 2 added, no value passes
        // 255, so the byte checks cannot wrap.
        const std::vector<BYTE> frame = TaggedFrame(W, H, static_cast<BYTE>(16 * (n + 1)));
        HDIB img = ring.Store(frame.data(), frame.size());
        ASSERT_EQ(ring.latestIndex.load(), expectedSlots[n]) << "frame " << n;
        EXPECT_EQ(ring.writeIndex, expectedSlots[n]);
        ASSERT_EQ(img, ring.images[expectedSlots[n]]);
        const BYTE* bits = static_cast<const BYTE*>(DibGetBits(img));
        // The check expects slot row r to hold tag + (H-1-r): for frame 0, row 0 reads 18 and row
        // 2 reads 16. It runs over all 16 bytes, padding included.
        for (int r = 0; r < H; ++r)
            for (size_t b = 0; b < FrameStride(W); ++b)
                ASSERT_EQ(bits[r * FrameStride(W) + b], 16 * (n + 1) + (H - 1 - r))
                    << "row " << r << " byte " << b;
    }
}

// Allocate is called again for each width with no Free in between, so it must take over slots left
// from the previous width.
TEST_F(FrameRingTest, EveryByteOfEveryRowIsFlippedWhateverTheWidth) {
    // Widths whose rows are shorter than one cache line, span several, and start at every
    // offset within a line, so that each part of a row's copy is seen.
    constexpr int Rows = 7;
    for (int width : {1, 5, 21, 22, 33, 47, 64, 101, 643}) {
        ring.Allocate(width, Rows, Rgb24Header(width, Rows, 0));
        ASSERT_NE(ring.images[1], nullptr) << "width " << width;
        const size_t stride = FrameStride(width);
        std::vector<BYTE> frame(stride * Rows);
        // Adding 7 per row on top of 13 per byte makes neighbouring rows differ, so a row copied
        // to the wrong place fails the memcmp.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<BYTE>(i * 13 + i / stride * 7);
        // Allocate has just restarted the indices, so this Store writes slot 1, which is the image
        // checked just above.
        HDIB img = ring.Store(frame.data(), frame.size());
        ASSERT_NE(img, nullptr);
        const BYTE* bits = static_cast<const BYTE*>(DibGetBits(img));
        for (int r = 0; r < Rows; ++r)
            ASSERT_EQ(
                std::memcmp(bits + r * stride, frame.data() + (Rows - 1 - r) * stride, stride), 0)
                << "width " << width << " row " << r;
    }
}

// For W = 5 and H = 3 the header sizes are 0, 10, exactly 48, and 112. Each slot must be at least
// 48 bytes and at least the header's size. Four Stores write slots 1, 2, 3 and 0, so every slot
// takes a full copy.
TEST_F(FrameRingTest, SlotsHoldRowsTimesStrideWhateverTheHeaderSays) {
    // A BI_RGB header may carry 0 or a short size; AddressSanitizer sees any overrun.
    for (DWORD sizeImage :
         {DWORD{0}, DWORD{10}, DWORD(FrameStride(W) * H), DWORD(FrameStride(W) * H + 64)}) {
        ring.Allocate(W, H, Rgb24Header(W, H, sizeImage));
        ASSERT_NE(ring.images[3], nullptr);
        EXPECT_GE(ring.slots[0].bytes, FrameStride(W) * H);
        EXPECT_GE(ring.slots[0].bytes, size_t{sizeImage});
        const std::vector<BYTE> frame = TaggedFrame(W, H, 1);
        for (int n = 0; n < 4; ++n)
            EXPECT_NE(ring.Store(frame.data(), frame.size()), nullptr);
    }
}

// The 47-byte frame and the null pointer both return null. The indices stay at 1, and slot 2, the
// next one to be written, keeps its cleared first byte.
TEST_F(FrameRingTest, ShortFrameIsDroppedWithoutTouchingTheRing) {
    ring.Allocate(W, H, Rgb24Header(W, H, 0));
    const std::vector<BYTE> frame = TaggedFrame(W, H, 9);
    ASSERT_NE(ring.Store(frame.data(), frame.size()), nullptr);  // slot 1
    // The frame's copy ends exactly at its last byte; one byte fewer is never read past.
    std::vector<BYTE> shortFrame(frame.begin(), frame.end() - 1);
    EXPECT_EQ(ring.Store(shortFrame.data(), shortFrame.size()), nullptr);
    EXPECT_EQ(ring.Store(nullptr, frame.size()), nullptr);
    EXPECT_EQ(ring.latestIndex.load(), 1);
    EXPECT_EQ(ring.writeIndex, 1);
    const BYTE* slot2 = static_cast<const BYTE*>(DibGetBits(ring.images[2]));
    EXPECT_EQ(slot2[0], 0) << "slots start cleared and a dropped frame writes nothing";
}

// With no Allocate, the two Stores move both indices 0 → 1 → 2. Allocate resets them to 0, while
// Free nulls the images and bits but leaves the indices alone, so the next Store goes to 1.
TEST_F(FrameRingTest, WithoutImagesFramesOnlyAdvanceTheIndices) {
    const std::vector<BYTE> frame = TaggedFrame(W, H, 9);
    EXPECT_EQ(ring.Store(frame.data(), frame.size()), nullptr);
    EXPECT_EQ(ring.Store(frame.data(), frame.size()), nullptr);
    EXPECT_EQ(ring.latestIndex.load(), 2);
    EXPECT_EQ(ring.writeIndex, 2);

    ring.Allocate(W, H, Rgb24Header(W, H, 0));
    EXPECT_EQ(ring.latestIndex.load(), 0) << "set-up restarts the ring";
    EXPECT_EQ(ring.writeIndex, 0);
    ring.Free();
    EXPECT_EQ(ring.images[0], nullptr);
    EXPECT_EQ(ring.slots[0].bits, nullptr);
    EXPECT_EQ(ring.Store(frame.data(), frame.size()), nullptr);
    EXPECT_EQ(ring.latestIndex.load(), 1);
}

// The first view lives in its own block, so it has ended before Store runs.
TEST_F(FrameRingTest, LatestFrameHoldsThePublishedImage) {
    ring.Allocate(W, H, Rgb24Header(W, H, 0));
    {
        CLatestFrame first(ring);
        EXPECT_EQ(first.Index(), 0) << "before any frame the latest image is slot 0's";
        EXPECT_EQ(first.Image(), ring.images[0]);
    }
    const std::vector<BYTE> frame = TaggedFrame(W, H, 9);
    ring.Store(frame.data(), frame.size());
    CLatestFrame latest(ring);
    EXPECT_EQ(latest.Index(), 1);
    EXPECT_EQ(latest.Image(), ring.images[1]);
}

// A plain TEST with no fixture: a ring that was never allocated has no image to publish.
TEST(FrameRingNoImages, LatestFrameOfAnEmptyRingIsNull) {
    FrameRing ring;
    CLatestFrame latest(ring);
    EXPECT_EQ(latest.Image(), nullptr);
}

}  // namespace
