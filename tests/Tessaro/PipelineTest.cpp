/*
 * Checks the frame pipeline piece by piece: ClipArea, the DFS normalize value, the 300-entry focus
 * history, the live-view display scale, the sample grabber's reference counting, and ProcessFrame
 * turning a frame into a focus value. ProcessFrameTest works in a temporary directory with default
 * settings, an empty history and a 640 x 480 ring. RovFcsInitialize must run before ProcessFrame
 * can append anything, and teardown terminates the library before leaving the directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <unistd.h>

#include "CImgAcqCtrl.h"
#include "FocusAreas.h"
#include "FocusHistory.h"
#include "FrameHelpers.h"
#include "RovFcs/RovFcs.h"
#include "support/TempDir.h"

namespace {

// The expected RECT has an inclusive right and bottom, so 220 + 200 - 1 gives 419.
struct ClipCase {
    AREA area;
    RECT expected;
};

// Each side is clamped on its own: {600, 440, 100, 100} would end at 699, 539 and is cut to 639,
// 479. An x of -10 moves to 0 yet still ends at -10 + 50 - 1 = 39, and a left of 700 stays where
// it is.
TEST(ClipArea, BoundsEachSideOnItsOwn) {
    const ClipCase cases[] = {
        {{600, 440, 100, 100}, {600, 440, 639, 479}},
        {{-10, -10, 50, 50}, {0, 0, 39, 39}},
        {{700, 10, 20, 20}, {700, 10, 639, 29}},  // outside: right < left goes on unchanged
        {{220, 140, 200, 200}, {220, 140, 419, 339}},
        {{0, 0, 0x7FFFFFFF, 0x7FFFFFFF}, {0, 0, 639, 479}},
    };
    for (const ClipCase& c : cases) {
        const RECT r = ClipArea(c.area, 640, 480);
        EXPECT_TRUE(r.left == c.expected.left && r.top == c.expected.top &&
                    r.right == c.expected.right && r.bottom == c.expected.bottom)
            << "area " << c.area.x << "," << c.area.y << "," << c.area.width << "," << c.area.height
            << " gave " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

struct NormalizeCase {
    RECT area;
    int coefficient;
    int expected;
};

// Columns count right - left + 1 and rows bottom - top. The product times 255 is halved, then
// divided by a positive coefficient and rounded to nearest, while a coefficient of zero or below
// leaves it undivided. For 220..419 by 140..339: 200 x 199 x 255 / 2 = 5,074,500, and / 5000 =
// 1014.9 gives 1015.
TEST(DfsNormalizeValue, CountsColumnsInclusiveAndRowsExclusive) {
    const NormalizeCase cases[] = {
        {{220, 140, 419, 339}, 5000, 1015},  // 200 x 199 x 255 / 2 = 5,074,500
        {{220, 140, 419, 339}, 0, 5074500},
        {{220, 140, 419, 339}, -3, 5074500},
        {{220, 140, 419, 140}, 5000, 0},  // one row: the measure then divides by zero
        // 4096 x 2160: the product leaves 32 bits before the shift.
        {{0, 0, 4095, 2159}, 0, 1127516160},
        {{0, 0, 4095, 2159}, 5000, 225503},
        {{0, 0, 1919, 1079}, 5000, 52828},
    };
    for (const NormalizeCase& c : cases)
        EXPECT_EQ(DfsNormalizeValue(c.area, c.coefficient), c.expected)
            << c.area.left << "," << c.area.top << "," << c.area.right << "," << c.area.bottom
            << " / " << c.coefficient;
}

// After 301 appends the snapshot must run 2..301, and after 650 it must run 351..650, each value
// one more than the one before.
TEST(FocusHistoryTest, KeepsTheLast300OldestFirst) {
    const struct {
        int appended;
        int count;
        double first, last;
    } cases[] = {{299, 299, 1, 299}, {300, 300, 1, 300}, {301, 300, 2, 301}, {650, 300, 351, 650}};
    for (const auto& c : cases) {
        FocusHistory.Reset();
        for (int i = 1; i <= c.appended; ++i)
            FocusHistory.Append(i);
        FOCUS_HISTORY_SNAPSHOT snap;
        FocusHistory.Snapshot(&snap);
        SCOPED_TRACE(c.appended);
        ASSERT_EQ(snap.count, c.count);
        EXPECT_EQ(snap.values[0], c.first);
        EXPECT_EQ(snap.values[snap.count - 1], c.last);
        for (int i = 1; i < snap.count; ++i)
            ASSERT_EQ(snap.values[i], snap.values[i - 1] + 1) << "at " << i;
    }
    FocusHistory.Reset();
    EXPECT_EQ(FocusHistory.Count(), 0);
}

// One scale serves both axes: the smaller of 640 / width and 480 / height, capped at 1. 1024 x 480
// gives 0.625 and 640 x 300, while 320 x 240 keeps 1.
TEST(DisplayScaleTest, FitsTheLiveViewInto640By480) {
    const struct {
        int w, h;
        double scale;
        int dw, dh;
    } cases[] = {
        {640, 480, 1.0, 640, 480}, {639, 479, 1.0, 639, 479},       {320, 240, 1.0, 320, 240},
        {800, 600, 0.8, 640, 480}, {1280, 720, 0.5, 640, 360},      {1024, 480, 0.625, 640, 300},
        {640, 240, 1.0, 640, 240}, {1920, 1080, 1.0 / 3, 640, 360},
    };
    CImgAcqCtrl ctrl;
    for (const auto& c : cases) {
        EXPECT_EQ(ctrl.SetupBuffers(c.w, c.h), 0);
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        EXPECT_EQ(ctrl.m_DisplayScale.scaleX, c.scale);
        EXPECT_EQ(ctrl.m_DisplayScale.scaleY, c.scale);
        EXPECT_EQ(ctrl.m_DisplayScale.width, c.dw);
        EXPECT_EQ(ctrl.m_DisplayScale.height, c.dh);
        EXPECT_EQ(ctrl.m_nXsize, c.w);
        EXPECT_EQ(ctrl.m_nYsize, c.h);
        EXPECT_EQ(ctrl.m_FrameRing.images[0], nullptr) << "no connected format, no images";
    }
}

// A new callback starts with one reference, and each successful query adds one. The final Release
// returns 0 and frees the object. A failed query nulls the out pointer, which is why p starts
// non-null.
TEST(SampleGrabberCallback, CountsReferencesAndAnswersItsInterfaces) {
    CSampleGrabberCB* cb = new CSampleGrabberCB;
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(cb->QueryInterface(IID_IBaseFilter, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    for (const IID* iid : {&IID_IUnknown, &IID_ISampleGrabberCB}) {
        ASSERT_EQ(cb->QueryInterface(*iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<ISampleGrabberCB*>(cb));
        EXPECT_EQ(cb->Release(), 1u) << "the query added one reference";
    }
    EXPECT_EQ(cb->AddRef(), 2u);
    EXPECT_EQ(cb->Release(), 1u);
    EXPECT_EQ(cb->SampleCB(0, nullptr), S_OK);
    EXPECT_EQ(cb->Release(), 0u);  // deleted: AddressSanitizer sees a leak or a double free
}

// A 640 x 480 frame built from a top-down grey picture, delivered bottom-up.
std::vector<BYTE> GreyFrame(int width, int height, const std::function<BYTE(int x, int y)>& grey) {
    // Each pixel takes three equal bytes and each row takes FrameStride bytes. Picture row y goes
    // to memory row height - 1 - y, so picture row 0 is last in memory.
    const size_t stride = FrameStride(width);
    std::vector<BYTE> frame(stride * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                frame[(height - 1 - y) * stride + x * 3 + c] = grey(x, y);
    return frame;
}

// Half-open on both axes: x runs from a.x up to a.x + a.width - 1, and y likewise.
bool Inside(const AREA& a, int x, int y) {
    return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
}

// The focus library writes its parameter file into the current directory at termination.
class ProcessFrameTest : public ::testing::Test {
protected:
    // The old directory is saved for TearDown. Settings and history are reset so that values from
    // earlier tests cannot leak in, and the ring's RGB24 header of 640 x 480 x 3 bytes matches
    // GreyFrame.
    void SetUp() override {
        ASSERT_EQ(getcwd(m_oldDir, sizeof m_oldDir), m_oldDir);
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);
        AdjustSettings.Set(DefaultAdjustValues());
        FocusHistory.Reset();
        m_ctrl.m_FrameRing.Allocate(640, 480, Rgb24Header(640, 480, 640 * 480 * 3));
    }
    // RovFcsTerminate runs before the chdir back, so the file it writes lands in the temporary
    // directory.
    void TearDown() override {
        m_ctrl.FreeBuffers();
        RovFcsTerminate();
        FocusHistory.Reset();
        EXPECT_EQ(chdir(m_oldDir), 0);
    }
    void SetMode(int mode) {
        AdjustSettings.Update([mode](ADJUST_VALUES& v) { v.AdjustMode = mode; });
    }
    FOCUS_HISTORY_SNAPSHOT History() {
        FOCUS_HISTORY_SNAPSHOT snap;
        FocusHistory.Snapshot(&snap);
        return snap;
    }

    TempDir m_dir;
    char m_oldDir[4096];
    CImgAcqCtrl m_ctrl;
};

// Before RovFcsInitialize the frame still reaches the ring (latestIndex 1) but adds no value.
// Afterwards, MTF, 2 and -1 add nothing on this uniform frame, DFS adds 0.0, and a frame one byte
// short changes neither the ring nor the history.
TEST_F(ProcessFrameTest, NothingIsAppendedWithoutAValue) {
    const std::vector<BYTE> uniform = GreyFrame(640, 480, [](int, int) { return BYTE{128}; });
    // Before the focus library exists every computation fails.
    m_ctrl.ProcessFrame(uniform.data(), static_cast<LONG>(uniform.size()));
    EXPECT_EQ(History().count, 0);
    EXPECT_EQ(m_ctrl.m_FrameRing.latestIndex.load(), 1) << "the frame still lands in the ring";

    ASSERT_EQ(RovFcsInitialize(), ROV_OK);
    // White and black areas of equal means: MTF gives no value, by any nonzero mode.
    for (int mode : {ADJUST_MODE_MTF, 2, -1}) {
        SetMode(mode);
        m_ctrl.ProcessFrame(uniform.data(), static_cast<LONG>(uniform.size()));
        EXPECT_EQ(History().count, 0) << "mode " << mode;
    }
    SetMode(ADJUST_MODE_DFS);
    m_ctrl.ProcessFrame(uniform.data(), static_cast<LONG>(uniform.size()));
    ASSERT_EQ(History().count, 1);
    EXPECT_EQ(History().values[0], 0.0);

    // A frame shorter than the image is dropped whole.
    m_ctrl.ProcessFrame(uniform.data(), static_cast<LONG>(uniform.size() - 1));
    EXPECT_EQ(History().count, 1);
    EXPECT_EQ(m_ctrl.m_FrameRing.latestIndex.load(), 1);
}

// The area is clipped to 40 columns by 50 rows. The expected value is the step 219 times 39 x 49
// neighbour pairs, divided by the clipped area's normalize value and by 100: 219 x 1911 / 35700 /
// 100, about 0.1172. RovFcsGetResult must return the same value.
TEST_F(ProcessFrameTest, DfsMeasuresTheClippedAreaWithItsNormalizeValue) {
    ASSERT_EQ(RovFcsInitialize(), ROV_OK);
    // Columns alternate between white (luminance 235) and black (16) inside the area only.
    const AREA area = {600, 100, 100, 50};  // clipped to columns 600..639, rows 100..149
    AdjustSettings.Update([&](ADJUST_VALUES& v) {
        v.Area = area;
        v.Normalize = 7;
    });
    const std::vector<BYTE> frame = GreyFrame(
        640, 480, [&](int x, int y) { return BYTE(Inside(area, x, y) && x % 2 ? 255 : 0); });
    m_ctrl.ProcessFrame(frame.data(), static_cast<LONG>(frame.size()));
    ASSERT_EQ(History().count, 1);
    const double pairs = 39.0 * 49.0;  // (right - left) x (bottom - top)
    const int normalize = DfsNormalizeValue(RECT{600, 100, 639, 149}, 7);
    EXPECT_EQ(normalize, 35700);  // 40 x 49 x 255 / 2 / 7
    EXPECT_DOUBLE_EQ(History().values[0], 219.0 * pairs / normalize / 100.0);
    double last = 0;
    RovFcsGetResult(&last);
    EXPECT_EQ(last, History().values[0]);
}

// The search area's top 100 rows are white and the rest black, set against the white and black
// reference patches, which must give exactly 1.0.
TEST_F(ProcessFrameTest, MtfComparesTheSearchAreaWithWhiteAndBlack) {
    ASSERT_EQ(RovFcsInitialize(), ROV_OK);
    SetMode(ADJUST_MODE_MTF);
    const ADJUST_VALUES v = AdjustSettings.Get();
    // Upright picture: white and black patches where the default areas lie, a half-dark
    // search area. A frame copied without turning it over would swap rows and miss them.
    const std::vector<BYTE> frame = GreyFrame(640, 480, [&](int x, int y) {
        if (Inside(v.WhiteArea, x, y))
            return BYTE{255};
        if (Inside(v.BlackArea, x, y))
            return BYTE{0};
        if (Inside(v.Area, x, y))
            return BYTE(y < v.Area.y + 100 ? 255 : 0);
        return BYTE{128};
    });
    m_ctrl.ProcessFrame(frame.data(), static_cast<LONG>(frame.size()));
    ASSERT_EQ(History().count, 1);
    EXPECT_DOUBLE_EQ(History().values[0], 1.0);
}

// BufferCB on the process-wide ImgAcqCtrl fills that controller's own ring. Its buffers are freed
// here because TearDown frees only m_ctrl.
TEST_F(ProcessFrameTest, BufferCallbackFeedsTheProcessWideController) {
    ImgAcqCtrl.m_FrameRing.Allocate(8, 2, Rgb24Header(8, 2, 0));
    const std::vector<BYTE> frame = TaggedFrame(8, 2, 1);
    EXPECT_EQ(ImgAcqCtrl.m_pCallback->BufferCB(0, const_cast<BYTE*>(frame.data()),
                                               static_cast<LONG>(frame.size())),
              S_OK);
    EXPECT_EQ(ImgAcqCtrl.m_FrameRing.latestIndex.load(), 1);
    ImgAcqCtrl.FreeBuffers();
}

}  // namespace
