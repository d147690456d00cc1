// The main dialog under the operator's real keys and clicks: the focus stays in a field whatever
// else is clicked, the arrows choose the method, and the pointer's first step into the live
// picture after a button click shows the cursor. (Alt+F4 ending the program: e2e/sysmenu.sh.)
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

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

// A real key, then events until the focus has left from; the focus then.
HWND FocusAfterKey(HWND from, UINT vk, RealModifier modifier = RealModifier::None) {
    if (!userRealKey(vk, modifier))
        return nullptr;
    Settle([&] { return GetFocus() != from; });
    return GetFocus();
}

// Shift+Tab goes round the dialog exactly as Tab does, backwards, in either method: the
// checked method radio is one stop each way.
TEST_F(MainDialogTest, ShiftTabIsTabBackwards) {
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    for (int mode : {ADJUST_MODE_DFS, ADJUST_MODE_MTF}) {
        SCOPED_TRACE(mode);
        settings.AdjustMode = mode;
        Run([mode](CTessaroDlg&, HWND dlg) {
            HWND start = GetDlgItem(dlg, IDC_START_STOP);
            SetFocus(start);
            std::vector<HWND> forward{start};
            while (forward.size() < 40) {
                HWND next = FocusAfterKey(forward.back(), VK_TAB);
                ASSERT_NE(next, forward.back()) << "Tab is stuck";
                if (next == start)
                    break;
                forward.push_back(next);
            }
            const HWND checked = GetDlgItem(dlg, mode ? IDC_MODE_MTF : IDC_MODE_DFS);
            EXPECT_NE(std::find(forward.begin(), forward.end(), checked), forward.end());
            std::vector<HWND> backward{start};
            for (size_t i = 1; i < forward.size() + 1; ++i)
                backward.push_back(FocusAfterKey(backward.back(), VK_TAB, RealModifier::Shift));
            std::vector<HWND> want{start};
            want.insert(want.end(), forward.rbegin(), forward.rend());
            EXPECT_EQ(backward, want);
            userPressKey(dlg, VK_ESCAPE);
        });
    }
}

// The arrows in the read-only coefficient field move only its caret, at the ends of its text
// too: the field keeps the keyboard, the coefficient stays, and Tab goes on from it to the
// save button.
TEST_F(MainDialogTest, ArrowsInTheCoefficientFieldKeepTheFocus) {
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    settings.AdjustMode = ADJUST_MODE_DFS;
    settings.Normalize = 1000;
    Run([](CTessaroDlg&, HWND dlg) {
        HWND field = GetDlgItem(dlg, IDC_COEFFICIENT);
        SetFocus(field);
        ASSERT_TRUE(Settle([&] { return GetFocus() == field; }));
        // Keys come in order: the Tab after the arrows goes on from where they left the focus.
        // Up past the start of "1000", Left there, Down past its end, Right there.
        for (UINT vk : {VK_UP, VK_DOWN, VK_UP, VK_UP, VK_UP, VK_UP, VK_UP, VK_LEFT, VK_DOWN,
                        VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT})
            ASSERT_TRUE(userRealKey(vk));
        EXPECT_EQ(FocusAfterKey(field, VK_TAB), GetDlgItem(dlg, IDC_SAVE_IMAGE));
        EXPECT_EQ(ItemText(dlg, IDC_COEFFICIENT), "1000");
        EXPECT_EQ(AdjustSettings.Get().Normalize, 1000);
        userPressKey(dlg, VK_ESCAPE);
    });
}

// Tab into an area field selects its text; a click on a button takes the focus from it, and
// the field then looks as it did before it had the focus: only the focused control shows it.
TEST_F(MainDialogTest, AFieldThatLosesTheFocusShowsNoSelection) {
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    Run([this](CTessaroDlg&, HWND dlg) {
        HWND x = GetDlgItem(dlg, IDC_AREA_X);
        HWND dfs = GetDlgItem(dlg, IDC_MODE_DFS);
        // Inside the field's frame, whose colour follows the focus.
        RECT r = ItemRect(dlg, IDC_AREA_X);
        r = {r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        std::vector<uint32_t> before, focused, after;
        ASSERT_NE(GetFocus(), x);
        ASSERT_TRUE(userReadScreenRect(dlg, r, &before));
        SetFocus(dfs);
        ASSERT_EQ(FocusAfterKey(dfs, VK_TAB), x);
        ASSERT_TRUE(userReadScreenRect(dlg, r, &focused));
        EXPECT_NE(focused, before) << "the selected text shows";
        ASSERT_TRUE(ClickAt(dlg, Centre(dlg, IDC_MODE_DFS)));
        ASSERT_TRUE(Settle([&] { return GetFocus() == dfs; }));
        ASSERT_TRUE(userReadScreenRect(dlg, r, &after));
        EXPECT_TRUE(after == before) << "the field still looks selected";
        userSaveWindowPng(dlg, ArtifactPath("main-dialog-dfs-clicked.png").c_str());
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
