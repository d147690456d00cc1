/*
 * Tests SimulatedCamera without streaming: the formats it offers and which of them setFormat
 * accepts, how its controls clamp, and the pixels of the frames it renders. Frames are rendered on
 * the test thread by a helper that sizes a buffer for the current format. The pixel checks read
 * the rendered focus chart through FrameView and compare it with the chart's white and black
 * levels. Every test except the noise test first sets Noise to 0, so that pixels match those
 * levels exactly.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "FrameTestUtil.h"
#include "dshow/sources/FocusChart.h"
#include "dshow/sources/SimulatedCamera.h"

using dshow::sources::SimulatedCamera;

namespace {

// The buffer is sized by frameBytes for the camera's current format, so a setFormat before the
// call changes the frame size. A failed render is recorded by EXPECT without stopping the test.
std::vector<BYTE> render(SimulatedCamera& camera) {
    const CaptureFormat f = camera.currentFormat();
    std::vector<BYTE> frame(dshow::sources::frameBytes(f.width, f.height));
    EXPECT_TRUE(camera.renderFrame(frame.data(), frame.size()));
    return frame;
}

}  // namespace

TEST(SimulatedCamera, OffersFiveSizesAtThirtyFramesAndStartsAt640x480) {
    SimulatedCamera camera("cam");
    const std::vector<CaptureFormat> expected = {{320, 240, 333333},
                                                 {640, 480, 333333},
                                                 {800, 600, 333333},
                                                 {1280, 720, 333333},
                                                 {1920, 1080, 333333}};
    EXPECT_EQ(camera.formats(), expected);
    EXPECT_EQ(camera.currentFormat(), (CaptureFormat{640, 480, 333333}));
    EXPECT_EQ(camera.friendlyName(), "cam");
}

TEST(SimulatedCamera, SetFormatAcceptsOnlyOfferedFormats) {
    const struct {
        CaptureFormat format;
        bool accepted;
    } cases[] = {
        {{800, 600, 333333}, true},   {{1920, 1080, 0}, true},      {{320, 240, 333333}, true},
        {{1024, 768, 333333}, false}, {{640, 480, 666666}, false},  {{480, 640, 333333}, false},
        {{0, 0, 0}, false},           {{-640, 480, 333333}, false},
    };
    // Each case gets a fresh camera, so a refused format is compared with the default 640x480 and
    // not with an earlier case's result. The refused cases are an unoffered size, an offered size
    // at another interval, a swapped size, and zero and negative sizes.
    for (const auto& c : cases) {
        SimulatedCamera camera("cam");
        const CaptureFormat before = camera.currentFormat();
        EXPECT_EQ(camera.setFormat(c.format), c.accepted)
            << c.format.width << "x" << c.format.height;
        // An accepted format is stored with the camera's own FrameInterval, whatever interval was
        // passed: {1920, 1080, 0} reads back as 1920x1080 at FrameInterval.
        const CaptureFormat expected = c.accepted ? CaptureFormat{c.format.width, c.format.height,
                                                                  SimulatedCamera::FrameInterval}
                                                  : before;
        EXPECT_EQ(camera.currentFormat(), expected) << c.format.width << "x" << c.format.height;
    }
}

TEST(SimulatedCamera, ControlsFormTheImageQualityPageAndClamp) {
    SimulatedCamera camera("cam");
    const std::vector<SourceControl> page = camera.controls();
    ASSERT_EQ(page.size(), SimulatedCamera::ControlCount);
    EXPECT_EQ(page[SimulatedCamera::Focus].kind, SourceControl::Kind::Slider);
    EXPECT_EQ(page[SimulatedCamera::Focus].maximum, 1000);
    EXPECT_EQ(page[SimulatedCamera::FocusSweep].kind, SourceControl::Kind::Check);
    for (const SourceControl& c : page) {
        EXPECT_FALSE(c.name.empty());
        EXPECT_LE(c.minimum, c.defaultValue);
        EXPECT_LE(c.defaultValue, c.maximum);
        EXPECT_EQ(c.value, c.defaultValue) << c.name;
    }

    // Out-of-range values are clamped, not refused: Focus -5 stores 0 and 2000 stores 1000, the
    // check box stores 1 for 7, Brightness -500 stores -100, Contrast 201 stores 200 and Noise -1
    // stores 0.
    const struct {
        size_t index;
        int value;
        int stored;
    } cases[] = {
        {SimulatedCamera::Focus, -5, 0},           {SimulatedCamera::Focus, 2000, 1000},
        {SimulatedCamera::Focus, 512, 512},        {SimulatedCamera::FocusSweep, 7, 1},
        {SimulatedCamera::Brightness, -500, -100}, {SimulatedCamera::Contrast, 201, 200},
        {SimulatedCamera::Noise, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SUCCEEDED(camera.setControl(c.index, c.value)));
        EXPECT_EQ(camera.controls()[c.index].value, c.stored)
            << page[c.index].name << " set to " << c.value;
    }
    // Only an index past the last control fails. A start with empty callbacks fails as well.
    EXPECT_TRUE(FAILED(camera.setControl(SimulatedCamera::ControlCount, 0)));
    EXPECT_TRUE(FAILED(camera.start({}, {})));
}

// The default white and black sampling areas for each offered size (x, y, width, height).
TEST(SimulatedCamera, PatchesCoverTheDefaultSamplingAreasAtAnyFocus) {
    // The areas scale with the frame size: 50x50 at 320x240 and 300x225 at 1920x1080, with x and y
    // counted from the top left of the picture.
    const struct {
        LONG width, height;
        Area white, black;
    } sizes[] = {
        {320, 240, {35, 170, 50, 50}, {235, 170, 50, 50}},
        {640, 480, {70, 340, 100, 100}, {470, 340, 100, 100}},
        {800, 600, {88, 425, 125, 125}, {588, 425, 125, 125}},
        {1280, 720, {140, 510, 200, 150}, {940, 510, 200, 150}},
        {1920, 1080, {210, 765, 300, 225}, {1410, 765, 300, 225}},
    };
    SimulatedCamera camera("cam");
    camera.setControl(SimulatedCamera::Noise, 0);
    for (const auto& s : sizes) {
        ASSERT_TRUE(camera.setFormat({s.width, s.height, 0}));
        // Both ends of the focus range and the best focus are checked, so the sampling areas must
        // hold the exact chart levels at any focus.
        for (int focus : {0, SimulatedCamera::BestFocus, 1000}) {
            camera.setControl(SimulatedCamera::Focus, focus);
            const std::vector<BYTE> frame = render(camera);
            const FrameView view{frame.data(), s.width, s.height};
            int wrongWhite = 0, wrongBlack = 0;
            for (LONG y = 0; y < s.white.height; ++y) {
                for (LONG x = 0; x < s.white.width; ++x) {
                    // Wrong pixels are counted rather than asserted one by one, so a failure is
                    // reported once per size and focus, with both labelled.
                    wrongWhite +=
                        *view.pixel(s.white.x + x, s.white.y + y) != dshow::sources::ChartWhite;
                    wrongBlack +=
                        *view.pixel(s.black.x + x, s.black.y + y) != dshow::sources::ChartBlack;
                }
            }
            EXPECT_EQ(wrongWhite, 0) << s.width << "x" << s.height << " focus " << focus;
            EXPECT_EQ(wrongBlack, 0) << s.width << "x" << s.height << " focus " << focus;
        }
    }
}

TEST(SimulatedCamera, FramesAreBottomUpGreyAndFollowBrightnessAndContrast) {
    SimulatedCamera camera("cam");
    camera.setFormat({320, 240, 0});
    camera.setControl(SimulatedCamera::Noise, 0);
    camera.setControl(SimulatedCamera::Focus, SimulatedCamera::BestFocus);
    std::vector<BYTE> frame = render(camera);
    // The stride is the length of one buffer row; only the first 320 * 3 bytes of the last row are
    // checked.
    const LONG stride = dshow::sources::frameStride(320);

    // The chart's top edge is a black band: it is the last row in the buffer.
    const BYTE* lastRow = frame.data() + frame.size() - stride;
    for (LONG i = 0; i < 320 * 3; ++i)
        ASSERT_EQ(lastRow[i], dshow::sources::ChartBlack) << "byte " << i;
    // The first row is the bottom of the picture, which runs through the white patch.
    EXPECT_EQ(frame[3 * 60], dshow::sources::ChartWhite);
    // A pixel is grey when its three bytes are equal.
    for (LONG i = 0; i < static_cast<LONG>(frame.size()); i += 3)
        ASSERT_TRUE(frame[i] == frame[i + 1] && frame[i] == frame[i + 2]) << "byte " << i;

    camera.setControl(SimulatedCamera::Brightness, 20);
    camera.setControl(SimulatedCamera::Contrast, 50);
    frame = render(camera);
    const FrameView view{frame.data(), 320, 240};
    // Contrast 50 halves the distance from 128 and brightness then adds 20, so white becomes 128 +
    // (ChartWhite - 128) / 2 + 20. Pixel (60, 200) lies in the white sampling area at 35..85 by
    // 170..220, and (260, 200) lies in the black one.
    EXPECT_EQ(*view.pixel(60, 200), 128 + (dshow::sources::ChartWhite - 128) / 2 + 20);
    EXPECT_EQ(*view.pixel(260, 200), 128 + (dshow::sources::ChartBlack - 128) / 2 + 20);

    // A buffer one byte short is refused, and none of its bytes is written.
    std::vector<BYTE> tooSmall(frame.size() - 1, 0x5A);
    EXPECT_FALSE(camera.renderFrame(tooSmall.data(), tooSmall.size()));
    EXPECT_TRUE(std::ranges::all_of(tooSmall, [](BYTE b) { return b == 0x5A; }));
}

TEST(SimulatedCamera, NoiseStaysSmallAndChangesFromFrameToFrame) {
    SimulatedCamera camera("cam");
    camera.setFormat({320, 240, 0});
    camera.setControl(SimulatedCamera::Noise, 30);
    const std::vector<BYTE> a = render(camera);
    const std::vector<BYTE> b = render(camera);
    const FrameView first{a.data(), 320, 240};
    const FrameView second{b.data(), 320, 240};
    int differing = 0;
    // The region 40..79 by 180..214 lies inside the white sampling area of 320x240, which is
    // 35..85 by 170..220.
    for (LONG y = 180; y < 215; ++y) {
        for (LONG x = 40; x < 80; ++x) {  // inside the white patch
            EXPECT_LE(std::abs(*first.pixel(x, y) - dshow::sources::ChartWhite), 3);
            differing += *first.pixel(x, y) != *second.pixel(x, y);
        }
    }
    // More than half of the region's 1400 pixels, that is more than 700, must differ between two
    // frames in a row.
    EXPECT_GT(differing, 35 * 40 / 2);
}
