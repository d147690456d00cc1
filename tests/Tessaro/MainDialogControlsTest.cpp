/*
 * Types into the main dialog's area fields and works its spins, slider, method radios and start
 * button, then reads the values back from AdjustSettings. Each test sets `settings` first, Run
 * stores them, and Escape ends the dialog.
 */
#include "FocusHistory.h"
#include "MainDialogFixture.h"

namespace {

// 0 selects the processing area, 1 the white area, and any other value the black area.
AREA StoredArea(int which) {
    const ADJUST_VALUES s = AdjustSettings.Get();
    return which == 0 ? s.Area : which == 1 ? s.WhiteArea : s.BlackArea;
}

// At 640×480, x is kept within 0–639, y at 0 or more, width within 1–640 and height at 1 or more.
// Empty or non-numeric text stores the lowest value, and surrounding spaces are ignored.
TEST_F(MainDialogTest, AreaFieldsStoreTheirValueWithinThePicture) {
    struct Case {
        int id;
        const char* typed;
        int which;  // 0 processing, 1 white, 2 black
        // Pointer to the AREA member that this row checks.
        int AREA::*field;
        int stored;
    };
    const Case cases[] = {
        {IDC_AREA_X, "5000", 0, &AREA::x, 639},   {IDC_AREA_WIDTH, "5000", 0, &AREA::width, 640},
        {IDC_AREA_Y, "-7", 0, &AREA::y, 0},       {IDC_AREA_HEIGHT, "-7", 0, &AREA::height, 1},
        {IDC_AREA_X, "", 0, &AREA::x, 0},         {IDC_AREA_WIDTH, "", 0, &AREA::width, 1},
        {IDC_WHITE_Y, "abc", 1, &AREA::y, 0},     {IDC_WHITE_HEIGHT, "12x", 1, &AREA::height, 1},
        {IDC_BLACK_X, "600", 2, &AREA::x, 600},   {IDC_BLACK_WIDTH, "200", 2, &AREA::width, 200},
        {IDC_BLACK_Y, " 479 ", 2, &AREA::y, 479}, {IDC_BLACK_HEIGHT, "480", 2, &AREA::height, 480},
    };
    // Mode 1 is MTF, the mode in which the white and black fields are visible.
    settings.AdjustMode = 1;
    Run([&](CTessaroDlg&, HWND dlg) {
        for (const Case& c : cases) {
            userTypeText(GetDlgItem(dlg, c.id), c.typed);
            EXPECT_EQ(StoredArea(c.which).*c.field, c.stored) << c.id << " '" << c.typed << "'";
            EXPECT_EQ(ItemText(dlg, c.id), c.typed) << "the field keeps what was typed";
        }
        // x + width beyond the picture is stored as it is.
        EXPECT_EQ(StoredArea(2).x + StoredArea(2).width, 800);
        userPressKey(dlg, VK_ESCAPE);
    });
}

// At 320×240, x stops at 319, y at 0, width at 320 and height at 1. For example, height 2 stepped
// down twice reads 1.
TEST_F(MainDialogTest, SpinsStepWithinTheirRanges) {
    SetCaptureSize(320, 240);
    settings.Area = {318, 0, 319, 2};
    Run([](CTessaroDlg&, HWND dlg) {
        HWND spinX = GetDlgItem(dlg, IDC_SPIN_AREA_X);
        userUpDownClick(spinX, +1);
        EXPECT_EQ(ItemText(dlg, IDC_AREA_X), "319");
        userUpDownClick(spinX, +1);
        EXPECT_EQ(ItemText(dlg, IDC_AREA_X), "319");
        EXPECT_EQ(StoredArea(0).x, 319);
        HWND spinY = GetDlgItem(dlg, IDC_SPIN_AREA_Y);
        userUpDownClick(spinY, -1);
        EXPECT_EQ(ItemText(dlg, IDC_AREA_Y), "0");
        // Up and Down keys in the field step it too.
        userPressKey(GetDlgItem(dlg, IDC_AREA_WIDTH), VK_UP);
        EXPECT_EQ(ItemText(dlg, IDC_AREA_WIDTH), "320");
        EXPECT_EQ(StoredArea(0).width, 320);
        userPressKey(GetDlgItem(dlg, IDC_AREA_HEIGHT), VK_DOWN);
        userPressKey(GetDlgItem(dlg, IDC_AREA_HEIGHT), VK_DOWN);
        EXPECT_EQ(ItemText(dlg, IDC_AREA_HEIGHT), "1");
        userPressKey(dlg, VK_ESCAPE);
    });
}

// Moves the slider to 1, 10000 and 2500, and each position appears both in the field and as
// Normalize.
TEST_F(MainDialogTest, SliderSetsTheCoefficientAndItsField) {
    settings.Normalize = 5000;
    Run([](CTessaroDlg&, HWND dlg) {
        HWND slider = GetDlgItem(dlg, IDC_SLIDER_COEFFICIENT);
        for (int pos : {1, 10000, 2500}) {
            userTrackbarTo(slider, pos);
            EXPECT_EQ(ItemText(dlg, IDC_COEFFICIENT), std::to_string(pos));
            EXPECT_EQ(AdjustSettings.Get().Normalize, pos);
        }
        userPressKey(dlg, VK_ESCAPE);
    });
}

// Choosing MTF sets mode 1 and shows the white group. Clicking it again changes nothing, and DFS
// unchecks MTF. The one value added to the focus history survives both switches.
TEST_F(MainDialogTest, MethodRadiosSwitchGroupsAndKeepTheHistory) {
    settings.AdjustMode = 0;
    Run([](CTessaroDlg& d, HWND dlg) {
        FocusHistory.Append(0.25);
        Click(dlg, IDC_MODE_MTF);
        EXPECT_EQ(AdjustSettings.Get().AdjustMode, ADJUST_MODE_MTF);
        EXPECT_EQ(d.m_nAdjustMode, 1);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDC_WHITE_X)));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_COEFFICIENT)));
        Click(dlg, IDC_MODE_MTF);
        EXPECT_EQ(AdjustSettings.Get().AdjustMode, ADJUST_MODE_MTF);
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, IDC_BLACK_AREA_COLOR)));
        Click(dlg, IDC_MODE_DFS);
        EXPECT_EQ(AdjustSettings.Get().AdjustMode, ADJUST_MODE_DFS);
        EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_MODE_MTF), BM_GETCHECK, 0, 0), BST_UNCHECKED);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, IDC_WHITE_X)));
        EXPECT_EQ(FocusHistory.Count(), 1);
        userPressKey(dlg, VK_ESCAPE);
    });
}

// A start empties the focus history and a stop keeps it. Closing the dialog stops a running graph.
TEST_F(MainDialogTest, StartAndStopAlternateTheCaptionAndEmptyTheGraphOnStart) {
    Run([](CTessaroDlg&, HWND dlg) {
        FocusHistory.Append(0.25);
        Click(dlg, IDC_START_STOP);
        EXPECT_EQ(ItemText(dlg, IDC_START_STOP), "停止");
        EXPECT_EQ(ImgAcqCtrl.m_nRunning, 1);
        EXPECT_EQ(FocusHistory.Count(), 0);
        FocusHistory.Append(0.5);
        Click(dlg, IDC_START_STOP);
        EXPECT_EQ(ItemText(dlg, IDC_START_STOP), "調整開始");
        EXPECT_EQ(ImgAcqCtrl.m_nRunning, 0);
        EXPECT_EQ(FocusHistory.Count(), 1) << "a stop keeps the graph";
        Click(dlg, IDC_START_STOP);
        EXPECT_EQ(ImgAcqCtrl.m_nRunning, 1);
        userPressKey(dlg, VK_ESCAPE);
    });
    EXPECT_EQ(ImgAcqCtrl.m_nRunning, 0) << "closing stops the graph";
}

}  // namespace
