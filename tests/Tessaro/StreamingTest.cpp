// The streaming thread against a reader that uses the latest image, the history and the last
// result the way painting does. Run under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "CImgAcqCtrl.h"
#include "FocusHistory.h"
#include "FrameHelpers.h"
#include "RovFcs/RovFcs.h"
#include "support/TempDir.h"

namespace {

// A reader three frame periods late still holds its slot: the writer drops that frame
// instead of waiting, and the reader's picture stays intact.
TEST(FrameRingThreads, WriterDropsTheFrameWhoseSlotAReaderStillHolds) {
    FrameRing ring;
    ring.Allocate(4, 2, Rgb24Header(4, 2, 0));
    const std::vector<BYTE> first = TaggedFrame(4, 2, 10);
    ring.Store(first.data(), first.size());  // slot 1 published

    std::mutex m;
    std::condition_variable cv;
    bool holding = false, release = false;
    BYTE seen = 0;
    std::thread reader([&] {
        CLatestFrame latest(ring);
        {
            std::lock_guard<std::mutex> g(m);
            holding = true;
        }
        cv.notify_all();
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return release; });
        seen = static_cast<const BYTE*>(DibGetBits(latest.Image()))[0];
    });
    {
        std::unique_lock<std::mutex> lk(m);
        cv.wait(lk, [&] { return holding; });
    }
    for (int n = 0; n < 3; ++n) {
        const std::vector<BYTE> frame = TaggedFrame(4, 2, static_cast<BYTE>(20 + 10 * n));
        EXPECT_NE(ring.Store(frame.data(), frame.size()), nullptr) << "slots 2, 3, 0 are free";
    }
    const std::vector<BYTE> late = TaggedFrame(4, 2, 90);
    EXPECT_EQ(ring.Store(late.data(), late.size()), nullptr) << "slot 1 is still being read";
    EXPECT_EQ(ring.latestIndex.load(), 0);
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    reader.join();
    EXPECT_EQ(seen, 10 + 1) << "top row of the first frame, untouched";
    EXPECT_NE(ring.Store(late.data(), late.size()), nullptr);
    EXPECT_EQ(ring.latestIndex.load(), 1);
    ring.Free();
}

// What painting reads while frames arrive.
struct PaintReader {
    std::atomic<bool> stop{false};
    std::atomic<int> paints{0};
    std::atomic<bool> badImage{false};
    std::atomic<int> picturesSeen{0};  // paints of a written frame (slots start black)

    void Run() {
        while (!stop.load()) {
            {
                CLatestFrame latest(ImgAcqCtrl.m_FrameRing);
                HDIB img = latest.Image();
                if (img) {
                    const int h = DibGetHeight(img);
                    const int stride = DibGetRowStride(img);
                    const BYTE* bits = static_cast<const BYTE*>(DibGetBits(img));
                    unsigned sum = 0;
                    for (int y = 0; y < h; y += 8)
                        for (int x = 0; x < stride; x += 97)
                            sum += bits[y * stride + x];
                    if (DibGetWidth(img) != 1920 || h != 1080)
                        badImage = true;
                    if (sum != 0)
                        picturesSeen++;
                }
            }
            FOCUS_HISTORY_SNAPSHOT history;
            FocusHistory.Snapshot(&history);
            double current = 0;
            RovFcsGetResult(&current);
            (void)AdjustSettings.Get();
            paints++;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

// Waits until the history holds count values; false after the deadline.
bool WaitForHistory(int count, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (FocusHistory.Count() < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SimulatedCameraGraph : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TESSARO_SIM_CAMERAS", "1", 1);
        ASSERT_EQ(getcwd(m_oldDir, sizeof m_oldDir), m_oldDir);
        ASSERT_EQ(chdir(m_dir.path().c_str()), 0);  // the focus library's parameter file
        ASSERT_EQ(RovFcsInitialize(), ROV_OK);
        AdjustSettings.Set(DefaultAdjustValues());
        SetDefaultAreas(1920, 1080);
        FocusHistory.Reset();
    }
    void TearDown() override {
        ImgAcqCtrl.Teardown();
        RovFcsTerminate();
        FocusHistory.Reset();
        EXPECT_EQ(chdir(m_oldDir), 0);
        unsetenv("TESSARO_SIM_CAMERAS");
    }

    TempDir m_dir;
    char m_oldDir[4096];
};

TEST_F(SimulatedCameraGraph, FramesAreMeasuredByBothMethodsWhilePaintingReads) {
    const int devices = ImgAcqCtrl.EnumDevices();
    ASSERT_GE(devices, 1);
    ImgAcqCtrl.m_nDeviceNo = devices;  // the simulated camera comes after any real one
    ImgAcqCtrl.m_nXsize = 1920;
    ImgAcqCtrl.m_nYsize = 1080;
    ASSERT_EQ(ImgAcqCtrl.BuildGraph(), 0);
    ASSERT_EQ(ImgAcqCtrl.m_nXsize, 1920) << "the simulated camera offers 1920 x 1080";
    ASSERT_NE(ImgAcqCtrl.m_FrameRing.images[0], nullptr);

    PaintReader painter;
    std::thread paintThread([&] { painter.Run(); });
    ImgAcqCtrl.m_pGrabber->SetBufferSamples(TRUE);
    ASSERT_EQ(ImgAcqCtrl.m_pMediaControl->Run(), S_OK);

    // DFS gives a value for every frame: 300 values are 300 frames. Meanwhile the
    // user-interface side edits the area, as the dialog's spin controls do.
    // Generous: under ThreadSanitizer a simulated 1080p frame takes most of a second.
    const auto limit = std::chrono::seconds(900);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (int step = 0; FocusHistory.Count() < 300 && std::chrono::steady_clock::now() < deadline;
         ++step) {
        AdjustSettings.Update([step](ADJUST_VALUES& v) { v.Area.x = 660 + (step % 2) * 4; });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_EQ(FocusHistory.Count(), 300);
    FOCUS_HISTORY_SNAPSHOT dfs;
    FocusHistory.Snapshot(&dfs);

    AdjustSettings.Update([](ADJUST_VALUES& v) { v.AdjustMode = ADJUST_MODE_MTF; });
    FocusHistory.Reset();
    EXPECT_TRUE(WaitForHistory(20, limit)) << "MTF finds contrast in the chart";
    FOCUS_HISTORY_SNAPSHOT mtf;
    FocusHistory.Snapshot(&mtf);

    ASSERT_EQ(ImgAcqCtrl.m_pMediaControl->Stop(), S_OK);
    ImgAcqCtrl.m_pGrabber->SetBufferSamples(FALSE);
    painter.stop = true;
    paintThread.join();

    EXPECT_GT(painter.picturesSeen.load(), 0);
    EXPECT_FALSE(painter.badImage.load()) << "painting saw an image of the wrong size";
    for (int i = 0; i < dfs.count; ++i)
        ASSERT_TRUE(std::isfinite(dfs.values[i]) && dfs.values[i] > 0)
            << "DFS value " << i << ": " << dfs.values[i];
    for (int i = 0; i < mtf.count; ++i)
        ASSERT_TRUE(std::isfinite(mtf.values[i]) && mtf.values[i] > 0)
            << "MTF value " << i << ": " << mtf.values[i];
}

}  // namespace
