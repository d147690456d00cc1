// The main dialog under the operator's real keys and clicks: the focus stays in a field whatever
// else is clicked, the arrows choose the method, and the pointer's first step into the live
// picture after a button click shows the cursor. (Alt+F4 ending the program: e2e/sysmenu.sh.)
#include <chrono>
#include <functional>
#include <thread>

#include "MainDialogFixture.h"

namespace {

// Processes events until done() holds or about three seconds have passed.
bool Settle(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
        userProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    userProcessPending();
    return done();
}

POINT Centre(HWND dlg, int id) {
    const RECT r = ItemRect(dlg, id);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool ClickAt(HWND dlg, POINT p) {
    return userRealClick(dlg, p.x, p.y, RealButton::Left) != FALSE;
}

int AreaX(HWND dlg) {
    return static_cast<int>(GetDlgItemInt(dlg, IDC_AREA_X, nullptr, TRUE));
}

TEST_F(MainDialogTest, FocusStaysInTheFieldWhenTheBackgroundASwatchOrThePictureIsClicked) {
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    Run([](CTessaroDlg&, HWND dlg) {
        HWND field = GetDlgItem(dlg, IDC_AREA_X);
        ASSERT_TRUE(ClickAt(dlg, Centre(dlg, IDC_AREA_X)));
        ASSERT_TRUE(Settle([&] { return GetFocus() == field; }));
        ASSERT_TRUE(userRealKey(VK_UP));
        ASSERT_TRUE(Settle([&] { return AreaX(dlg) == 221; }));
        const RECT background = DialogUnits(dlg, 560, 110, 0, 0);
        const struct {
            const char* name;
            POINT at;
        } clicks[] = {
            {"background", {background.left, background.top}},
            {"swatch", Centre(dlg, IDC_AREA_COLOR)},
            {"picture", Centre(dlg, IDC_VIDEO)},
        };
        int want = 221;
        for (const auto& click : clicks) {
            SCOPED_TRACE(click.name);
            ASSERT_TRUE(ClickAt(dlg, click.at));
            userProcessPending();
            EXPECT_EQ(GetFocus(), field);
            ASSERT_TRUE(userRealKey(VK_UP));
            EXPECT_TRUE(Settle([&] { return AreaX(dlg) == want + 1; }));
            want = AreaX(dlg);
        }
        userPressKey(dlg, VK_ESCAPE);
    });
}

// The method radios are one group: Right and Down go to the next, Left and Up back, each
// checking the button it reaches and switching the method. Tab reaches the checked one only.
TEST_F(MainDialogTest, ArrowKeysSwitchTheMethod) {
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    Run([this](CTessaroDlg&, HWND dlg) {
        ASSERT_TRUE(ClickAt(dlg, Centre(dlg, IDC_MODE_DFS)));
        ASSERT_TRUE(Settle([&] { return GetFocus() == GetDlgItem(dlg, IDC_MODE_DFS); }));
        ASSERT_TRUE(userRealMove(nullptr, 0, 0));
        const struct {
            UINT vk;
            int focus;
            int mode;
        } steps[] = {{VK_RIGHT, IDC_MODE_MTF, ADJUST_MODE_MTF},
                     {VK_RIGHT, IDC_MODE_DFS, ADJUST_MODE_DFS},
                     {VK_DOWN, IDC_MODE_MTF, ADJUST_MODE_MTF},
                     {VK_UP, IDC_MODE_DFS, ADJUST_MODE_DFS},
                     {VK_LEFT, IDC_MODE_MTF, ADJUST_MODE_MTF}};
        for (const auto& step : steps) {
            SCOPED_TRACE(step.vk);
            ASSERT_TRUE(userRealKey(step.vk));
            EXPECT_TRUE(Settle([&] { return GetFocus() == GetDlgItem(dlg, step.focus); }));
            EXPECT_EQ(AdjustSettings.Get().AdjustMode, step.mode);
            EXPECT_EQ(IsDlgButtonChecked(dlg, step.focus), static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(IsWindowVisible(GetDlgItem(dlg, IDC_WHITE_GROUP)) != FALSE,
                      step.mode == ADJUST_MODE_MTF);
        }
        userSaveWindowPng(dlg, ArtifactPath("main-dialog-mtf-focused.png").c_str());
        // From the image-quality button Tab goes to MTF, the checked one, and on to the field.
        SetFocus(GetDlgItem(dlg, IDC_IMAGE_QUALITY));
        ASSERT_TRUE(userRealKey(VK_TAB));
        EXPECT_TRUE(Settle([&] { return GetFocus() == GetDlgItem(dlg, IDC_MODE_MTF); }));
        ASSERT_TRUE(userRealKey(VK_TAB));
        EXPECT_TRUE(Settle([&] { return GetFocus() == GetDlgItem(dlg, IDC_AREA_X); }));
        EXPECT_EQ(AdjustSettings.Get().AdjustMode, ADJUST_MODE_MTF);
        // Tab round from the slider, the last stop, to the start button.
        SetFocus(GetDlgItem(dlg, IDC_SLIDER_COEFFICIENT));
        ASSERT_TRUE(userRealKey(VK_TAB));
        EXPECT_TRUE(Settle([&] { return GetFocus() == GetDlgItem(dlg, IDC_START_STOP); }));
        userSaveWindowPng(dlg, ArtifactPath("main-dialog-start-focused.png").c_str());
        userPressKey(dlg, VK_ESCAPE);
    });
}

TEST_F(MainDialogTest, FirstMoveIntoThePictureAfterAButtonClickShowsTheCursor) {
    Run([](CTessaroDlg&, HWND dlg) {
        ASSERT_TRUE(ClickAt(dlg, Centre(dlg, IDC_MODE_DFS)));
        userProcessPending();
        const RECT video = ViewPanels.video;
        ASSERT_TRUE(userRealMove(dlg, video.left + 100, video.top + 50));
        EXPECT_TRUE(Settle([&] { return ItemText(dlg, IDC_CURSOR_X) == "100"; }));
        EXPECT_EQ(ItemText(dlg, IDC_CURSOR_Y), "50");
        userPressKey(dlg, VK_ESCAPE);
    });
}

}  // namespace
