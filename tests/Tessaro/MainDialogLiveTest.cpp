// The main dialog over a real graph and the simulated camera: the graph runs on its own
// streaming thread while the operator uses the controls and the camera's pages.
#include <chrono>
#include <thread>

#include "FocusHistory.h"
#include "MainDialogFixture.h"
#include "RovFcs/RovFcs.h"
#include "testing/PropertyFrameDriver.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

// The real graph over one simulated camera, with the focus library measuring its frames.
class LiveGraph : public MainDialogTest {
protected:
    // The working directory moves into the temporary directory before the focus library
    // initialises, so its file lands there. The simulated-camera variable is set before either
    // library starts. Device number and 640 x 480 size must be in place before EnumDevices and
    // BuildGraph read them. The settings are stored last, so the dialog opens with the fixture's
    // values.
    void SetUp() override {
        MainDialogTest::SetUp();
        SetCurrentDirectoryA(dir.path().c_str());  // the focus library keeps its file here
        ::setenv("TESSARO_SIM_CAMERAS", "1", 1);
        ASSERT_EQ(RovFcsInitialize(), ROV_OK);
        ASSERT_EQ(RovUtilInitialize(), ROV_OK);
        ImgAcqCtrl.m_nDeviceNo = 1;
        ImgAcqCtrl.m_nXsize = 640;
        ImgAcqCtrl.m_nYsize = 480;
        ImgAcqCtrl.EnumDevices();
        ASSERT_EQ(ImgAcqCtrl.BuildGraph(), 0);
        AdjustSettings.Set(settings);
    }
    // Undoes SetUp in reverse. The frame driver is cleared first, so no later page runs this
    // test's lambda. The graph is torn down before the libraries it uses are terminated, and the
    // base class goes last.
    void TearDown() override {
        setPropertyFrameDriver(nullptr);
        ImgAcqCtrl.Teardown();
        RovUtilTerminate();
        RovFcsTerminate();
        MainDialogTest::TearDown();
    }

    // Lets the graph run until the history holds at least n more values (5 s at most).
    static void RunFrames(int n) {
        // The target counts from the current size, and the loop also ends at 300 values. For
        // example, 298 values and n = 5 give a target of 303, so the wait ends at 300 rather than
        // running out the 5 s. Pending messages are processed on each pass so the dialog keeps
        // handling input while the graph streams.
        const int target = FocusHistory.Count() + n;
        for (auto until = std::chrono::steady_clock::now() + 5s;
             FocusHistory.Count() < std::min(target, 300) &&
             std::chrono::steady_clock::now() < until;) {
            userProcessPending();
            std::this_thread::sleep_for(10ms);
        }
    }

    // Precondition: the history holds at least n values, or the loop starts at a negative index.
    // The snapshot gives a fixed copy, so values appended meanwhile by the streaming thread do not
    // shift the sum.
    static double MeanOfLast(int n) {
        FOCUS_HISTORY_SNAPSHOT h;
        FocusHistory.Snapshot(&h);
        double sum = 0;
        for (int i = h.count - n; i < h.count; ++i)
            sum += h.values[i];
        return sum / n;
    }

    // Linear search over the page's controls: returns the index of the first one with that name,
    // or -1 if none matches.
    static int FindControl(PropertyFrameDriver& frame, int page, const std::string& name) {
        for (int i = 0; i < frame.controlCount(page); ++i)
            if (frame.control(page, i).name == name)
                return i;
        return -1;
    }

    // Declared before dir, so it is built before SetUp changes directory and destroyed after dir.
    CurrentDirectoryGuard startDir;  // a save or the focus library may move it
    TempDir dir;
};

TEST_F(LiveGraph, FormatPageWhileRunningReconnectsAtTheNewSizeAndRunsOn) {
    Run([&](CTessaroDlg&, HWND dlg) {
        Click(dlg, IDC_START_STOP);
        RunFrames(3);
        const int before = FocusHistory.Count();
        ASSERT_GE(before, 3);
        bool stoppedDuringPage = false;
        // The driver runs while the format page is open. It records whether the graph was stopped
        // at that moment, then picks the choice whose text starts with "320 x 240" (rfind at 0
        // tests a prefix).
        setPropertyFrameDriver([&](PropertyFrameDriver& frame) {
            stoppedDuringPage = ImgAcqCtrl.m_nRunning == 0;
            ASSERT_EQ(frame.controlCount(0), 1);
            const PropertyFrameControl formats = frame.control(0, 0);
            for (size_t i = 0; i < formats.choices.size(); ++i)
                if (formats.choices[i].rfind("320 x 240", 0) == 0)
                    frame.setControl(0, 0, static_cast<LONG>(i));
            frame.pressOk();
        });
        Click(dlg, IDC_CAPTURE_FORMAT);
        EXPECT_TRUE(stoppedDuringPage);
        EXPECT_EQ(ImgAcqCtrl.m_nRunning, 1);
        EXPECT_EQ(ItemText(dlg, IDC_START_STOP), "停止");
        // Only requires that the history did not shrink across the reconnect.
        EXPECT_GE(FocusHistory.Count(), before) << "the graph goes on";
        EXPECT_EQ(ImgAcqCtrl.m_nXsize, 320);
        EXPECT_EQ(WindowText(dlg), "フォーカス調整 [320 x 240] - Simulated Lens Camera");
        // UDM_GETRANGE returns the upper bound in the low word: 319 is the new width minus one.
        const LRESULT range = SendMessageA(GetDlgItem(dlg, IDC_SPIN_AREA_X), UDM_GETRANGE, 0, 0);
        EXPECT_EQ(static_cast<short>(LOWORD(range)), 319);
        const ADJUST_VALUES s = AdjustSettings.Get();
        for (const AREA& a : {s.Area, s.WhiteArea, s.BlackArea}) {
            EXPECT_GE(a.x, 0);
            EXPECT_LE(a.x, 319);
            EXPECT_LE(a.y, 239);
            EXPECT_LE(a.width, 320);
            EXPECT_LE(a.height, 240);
        }
        EXPECT_EQ(ItemText(dlg, IDC_AREA_X), std::to_string(s.Area.x));
        RunFrames(3);
        CLatestFrame latest(ImgAcqCtrl.m_FrameRing);
        ASSERT_NE(latest.Image(), nullptr);
        EXPECT_EQ(DibGetWidth(latest.Image()), 320) << "frames arrive at the new size";
        userPressKey(dlg, VK_ESCAPE);
    });
    // Starts at State_Running so a GetState that writes nothing cannot pass the check.
    OAFilterState state = State_Running;
    ImgAcqCtrl.m_pMediaControl->GetState(0, &state);
    EXPECT_EQ(state, State_Stopped) << "closing stops the graph";
}

TEST_F(LiveGraph, FormatPageCancelledWhileStoppedStillResetsTheAreas) {
    settings.Area = {5, 6, 7, 8};
    AdjustSettings.Set(settings);
    Run([&](CTessaroDlg&, HWND dlg) {
        setPropertyFrameDriver([](PropertyFrameDriver& frame) { frame.pressCancel(); });
        Click(dlg, IDC_CAPTURE_FORMAT);
        EXPECT_EQ(ImgAcqCtrl.m_nRunning, 0);
        EXPECT_EQ(ItemText(dlg, IDC_START_STOP), "調整開始");
        const ADJUST_VALUES s = AdjustSettings.Get();
        // 220 and 200 fit a 200-wide area centred in 640 columns: (640 - 200) / 2 = 220. The
        // earlier {5, 6, 7, 8} is replaced even though the page was cancelled.
        EXPECT_EQ(s.Area.x, 220);
        EXPECT_EQ(s.Area.width, 200);
        EXPECT_EQ(ItemText(dlg, IDC_AREA_X), "220");
        EXPECT_EQ(WindowText(dlg), "フォーカス調整 [640 x 480] - Simulated Lens Camera");
        // Still stopped, but reconnected: a start brings frames at once.
        Click(dlg, IDC_START_STOP);
        RunFrames(2);
        EXPECT_GE(FocusHistory.Count(), 2);
        userPressKey(dlg, VK_ESCAPE);
    });
}

TEST_F(LiveGraph, ImageQualityPageChangesTheLensWhileTheGraphRuns) {
    Run([&](CTessaroDlg&, HWND dlg) {
        Click(dlg, IDC_START_STOP);
        RunFrames(5);
        const double sharp = MeanOfLast(3);
        double blurred = sharp;
        setPropertyFrameDriver([&](PropertyFrameDriver& frame) {
            const int focus = FindControl(frame, 0, "Focus");
            ASSERT_GE(focus, 0);
            frame.setControl(0, focus, 0);
            // The change applies while the page is open: frames show it at once.
            FocusHistory.Reset();
            RunFrames(5);
            blurred = MeanOfLast(3);
            frame.pressOk();
        });
        Click(dlg, IDC_IMAGE_QUALITY);
        EXPECT_EQ(ImgAcqCtrl.m_nRunning, 1) << "the graph is not stopped for this page";
        // The blurred mean must fall below 80 % of the sharp one, e.g. below 0.4 for a sharp 0.5.
        EXPECT_LT(blurred, sharp * 0.8) << "sharp " << sharp << ", blurred " << blurred;
        userPressKey(dlg, VK_ESCAPE);
    });
}

TEST_F(LiveGraph, ControlsChangeTheMeasurementWhileTheGraphRuns) {
    settings.AdjustMode = 0;
    AdjustSettings.Set(settings);
    Run([&](CTessaroDlg& d, HWND dlg) {
        Click(dlg, IDC_START_STOP);
        RunFrames(3);
        HWND slider = GetDlgItem(dlg, IDC_SLIDER_COEFFICIENT);
        // Rounds alternate between two sets of values. The last round (round 2) types 300 and 250,
        // moves the slider to 1000 + 2000 * 2 = 5000, clicks MTF and moves the mouse to x 100 + 2
        // = 102, which are the values checked after the loop.
        for (int round = 0; round < 3; ++round) {
            userTypeText(GetDlgItem(dlg, IDC_AREA_X), round % 2 ? "100" : "300");
            userTypeText(GetDlgItem(dlg, IDC_AREA_WIDTH), round % 2 ? "50" : "250");
            userTrackbarTo(slider, 1000 + 2000 * round);
            Click(dlg, round % 2 ? IDC_MODE_DFS : IDC_MODE_MTF);
            userMouse(dlg, WM_MOUSEMOVE, ViewPanels.video.left + 100 + round,
                      ViewPanels.video.top + 100);
            RunFrames(2);
        }
        EXPECT_EQ(AdjustSettings.Get().AdjustMode, ADJUST_MODE_MTF);
        EXPECT_EQ(AdjustSettings.Get().Normalize, 5000);
        EXPECT_EQ(d.m_nCursorX, 102);
        EXPECT_GE(FocusHistory.Count(), 6);
        userPressKey(dlg, VK_ESCAPE);
    });
}

}  // namespace
