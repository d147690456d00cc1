/*
 * Checks the main dialog as it opens and as it handles Enter and the system menu. The opening
 * checks cover each control's place against the dialog template, the panels inside their frames,
 * which groups each mode shows, and how loaded settings fill the fields, slider, spin ranges and
 * title. Each test sets the fixture's settings, capture size or device before Run, drives the
 * dialog inside the callback, and ends it with Escape or a button. Run returns the dialog's end
 * code for tests that check it. Message boxes are caught with a one-shot hook that records them
 * and answers IDOK.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DialogTemplates.h"
#include "FocusHistory.h"
#include "MainDialogFixture.h"

namespace {

bool Visible(HWND dlg, int id) {
    return IsWindowVisible(GetDlgItem(dlg, id)) != FALSE;
}
// Returns the button's BM_GETCHECK state, compared against BST_CHECKED or BST_UNCHECKED.
LRESULT Check(HWND dlg, int id) {
    return SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0);
}

TEST_F(MainDialogTest, EveryControlSitsInItsTemplateRectangleWithItsCaption) {
    // The pointer away from where the dialog opens: one over the live picture would set the
    // cursor statics at once.
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    Run([](CTessaroDlg&, HWND dlg) {
        userSaveWindowPng(dlg, ArtifactPath("main-dialog.png").c_str());
        RECT client{};
        GetClientRect(dlg, &client);
        // The client area must equal the template's 643 x 391 dialog units converted for this
        // dialog.
        EXPECT_EQ(client, DialogUnits(dlg, 0, 0, 643, 391));
        for (int i = 0; i < MainDialogTemplate.itemCount; ++i) {
            const DialogItemTemplate& item = MainDialogTemplate.items[i];
            // Items with id -1 cannot be looked up by id, so they are skipped.
            if (item.id == -1)
                continue;
            SCOPED_TRACE(item.id);
            HWND control = GetDlgItem(dlg, item.id);
            ASSERT_NE(control, nullptr);
            const RECT expected = DialogUnits(dlg, item.x, item.y, item.cx, item.cy);
            const RECT actual = ItemRect(dlg, item.id);
            // An up-down control sits right after its field in the template. It takes the field's
            // right edge and height, and the field shrinks so its right meets the up-down's left.
            if (std::string(item.cls) == UPDOWN_CLASSA) {
                // Aligned to the right edge of the field before it, at the field's height.
                const DialogItemTemplate& buddy = MainDialogTemplate.items[i - 1];
                const RECT field = DialogUnits(dlg, buddy.x, buddy.y, buddy.cx, buddy.cy);
                EXPECT_EQ(actual.right, field.right);
                EXPECT_EQ(actual.top, field.top);
                EXPECT_EQ(actual.bottom, field.bottom);
                EXPECT_EQ(ItemRect(dlg, buddy.id).right, actual.left);
            } else if (std::string(item.cls) != WC_EDITA || i + 1 >= MainDialogTemplate.itemCount ||
                       std::string(MainDialogTemplate.items[i + 1].cls) != UPDOWN_CLASSA) {
                EXPECT_EQ(actual, expected);
            }
        }
        // The live picture's interior holds a 640 x 480 picture.
        EXPECT_GE(ViewPanels.video.right - ViewPanels.video.left + 1, 640);
        EXPECT_GE(ViewPanels.video.bottom - ViewPanels.video.top + 1, 480);

        const std::pair<int, const char*> captions[] = {{IDC_START_STOP, "調整開始"},
                                                        {IDC_CAPTURE_FORMAT, "取込サイズ変更"},
                                                        {IDC_IMAGE_QUALITY, "画質調整"},
                                                        {IDC_METHOD_GROUP, "調整方式"},
                                                        {IDC_MODE_DFS, "DFS"},
                                                        {IDC_MODE_MTF, "MTF"},
                                                        {IDC_AREA_GROUP, "処理範囲"},
                                                        {IDC_AREA_START_LABEL, "開始[X-Y]："},
                                                        {IDC_AREA_SIZE_LABEL, "幅 / 高さ："},
                                                        {IDC_AREA_COLOR_LABEL, "表示色："},
                                                        {IDC_SHOW_AREA, "処理範囲を表示する"},
                                                        {IDC_WHITE_GROUP, "白サンプリング範囲"},
                                                        {IDC_BLACK_GROUP, "黒サンプリング範囲"},
                                                        {IDC_SAVE_IMAGE, "画像保存"},
                                                        {IDCANCEL, "終了"},
                                                        {IDC_COEFFICIENT_GROUP, "グラフ表示係数"},
                                                        {IDC_CURSOR_X, "-1"},
                                                        {IDC_CURSOR_Y, "-1"}};
        for (const auto& [id, caption] : captions)
            EXPECT_EQ(ItemText(dlg, id), caption) << id;
        userPressKey(dlg, VK_ESCAPE);
    });
}

TEST_F(MainDialogTest, PanelsAreTheFramesInteriors) {
    Run([](CTessaroDlg&, HWND dlg) {
        const RECT video = ItemRect(dlg, IDC_VIDEO);
        const RECT graph = ItemRect(dlg, IDC_GRAPH);
        const RECT zoom = ItemRect(dlg, IDC_ZOOM);
        // The live picture's panel lies 2 pixels inside its frame control, the graph and zoom
        // panels 1 pixel inside theirs.
        EXPECT_EQ(ViewPanels.video,
                  (RECT{video.left + 2, video.top + 2, video.right - 2, video.bottom - 2}));
        EXPECT_EQ(ViewPanels.graph,
                  (RECT{graph.left + 1, graph.top + 1, graph.right - 1, graph.bottom - 1}));
        EXPECT_EQ(ViewPanels.zoom,
                  (RECT{zoom.left + 1, zoom.top + 1, zoom.right - 1, zoom.bottom - 1}));
        userPressKey(dlg, VK_ESCAPE);
    });
}

TEST_F(MainDialogTest, ModeShowsItsGroups) {
    struct Case {
        int mode;
        bool dfsChecked, mtfChecked, whiteAndBlack;
    };
    // Mode 2 checks neither radio button but shows the white and black groups as MTF does. The
    // coefficient controls show exactly when those groups are hidden, and the show-area box is
    // hidden in every mode.
    for (const Case c :
         {Case{0, true, false, false}, Case{1, false, true, true}, Case{2, false, false, true}}) {
        settings.AdjustMode = c.mode;
        Run([&](CTessaroDlg&, HWND dlg) {
            SCOPED_TRACE(c.mode);
            EXPECT_EQ(Check(dlg, IDC_MODE_DFS), c.dfsChecked ? BST_CHECKED : BST_UNCHECKED);
            EXPECT_EQ(Check(dlg, IDC_MODE_MTF), c.mtfChecked ? BST_CHECKED : BST_UNCHECKED);
            for (int id :
                 {IDC_WHITE_GROUP, IDC_WHITE_X, IDC_SPIN_WHITE_X, IDC_WHITE_AREA_COLOR,
                  IDC_BLACK_GROUP, IDC_BLACK_HEIGHT, IDC_SPIN_BLACK_HEIGHT, IDC_BLACK_AREA_COLOR})
                EXPECT_EQ(Visible(dlg, id), c.whiteAndBlack) << id;
            for (int id : {IDC_COEFFICIENT_GROUP, IDC_COEFFICIENT, IDC_SLIDER_COEFFICIENT})
                EXPECT_EQ(Visible(dlg, id), !c.whiteAndBlack) << id;
            for (int id : {IDC_AREA_GROUP, IDC_AREA_X, IDC_AREA_COLOR, IDC_START_STOP,
                           IDC_SAVE_IMAGE, IDCANCEL})
                EXPECT_TRUE(Visible(dlg, id)) << id;
            EXPECT_FALSE(Visible(dlg, IDC_SHOW_AREA));
            userPressKey(dlg, VK_ESCAPE);
        });
    }
}

TEST_F(MainDialogTest, FieldsShowTheLoadedValuesUnclamped) {
    // Values outside the capture size and an AreaDisp of 5 are loaded as they are. Any non-zero
    // AreaDisp checks the box, and m_bShowArea holds 1.
    settings.Area = {700, -5, 5000, 1};
    settings.AreaDisp = 5;
    settings.AdjustMode = 1;
    Run([](CTessaroDlg& d, HWND dlg) {
        EXPECT_EQ(ItemText(dlg, IDC_AREA_X), "700");
        EXPECT_EQ(ItemText(dlg, IDC_AREA_Y), "-5");
        EXPECT_EQ(ItemText(dlg, IDC_AREA_WIDTH), "5000");
        EXPECT_EQ(ItemText(dlg, IDC_WHITE_X), "70");
        EXPECT_EQ(ItemText(dlg, IDC_BLACK_WIDTH), "100");
        EXPECT_EQ(Check(dlg, IDC_SHOW_AREA), BST_CHECKED);
        EXPECT_EQ(d.m_bShowArea, 1);
        userPressKey(dlg, VK_ESCAPE);
    });
    const ADJUST_VALUES after = AdjustSettings.Get();
    EXPECT_EQ(after.Area.x, 700) << "set-up stores nothing";
    EXPECT_EQ(after.Area.y, -5);
    EXPECT_EQ(after.AreaDisp, 5);
}

TEST_F(MainDialogTest, SliderShowsTheNearestEndForACoefficientOutsideItsRange) {
    for (const auto& [normalize, position] :
         {std::pair{0, 1}, std::pair{20000, 10000}, std::pair{5000, 5000}}) {
        settings.Normalize = normalize;
        Run([&](CTessaroDlg&, HWND dlg) {
            EXPECT_EQ(SendMessageA(GetDlgItem(dlg, IDC_SLIDER_COEFFICIENT), TBM_GETPOS, 0, 0),
                      position);
            EXPECT_EQ(ItemText(dlg, IDC_COEFFICIENT), std::to_string(normalize));
            userPressKey(dlg, VK_ESCAPE);
        });
        EXPECT_EQ(AdjustSettings.Get().Normalize, normalize);
    }
}

TEST_F(MainDialogTest, SpinRangesFollowTheCaptureSize) {
    const int spins[][2] = {
        {IDC_SPIN_AREA_X, 'x'},      {IDC_SPIN_AREA_Y, 'y'},       {IDC_SPIN_AREA_WIDTH, 'w'},
        {IDC_SPIN_AREA_HEIGHT, 'h'}, {IDC_SPIN_WHITE_X, 'x'},      {IDC_SPIN_WHITE_Y, 'y'},
        {IDC_SPIN_WHITE_WIDTH, 'w'}, {IDC_SPIN_WHITE_HEIGHT, 'h'}, {IDC_SPIN_BLACK_X, 'x'},
        {IDC_SPIN_BLACK_Y, 'y'},     {IDC_SPIN_BLACK_WIDTH, 'w'},  {IDC_SPIN_BLACK_HEIGHT, 'h'}};
    // Positions run from 0 to size - 1 and sizes from 1 to size; x and width use the capture
    // width, y and height the height. The words are cast to short so a negative bound would read
    // as negative.
    for (const auto& [w, h] : {std::pair{320, 240}, std::pair{1920, 1080}}) {
        SetCaptureSize(w, h);
        Run([&](CTessaroDlg&, HWND dlg) {
            for (const auto& [id, kind] : spins) {
                const LRESULT range = SendMessageA(GetDlgItem(dlg, id), UDM_GETRANGE, 0, 0);
                const int upper = static_cast<short>(LOWORD(range));
                const int lower = static_cast<short>(HIWORD(range));
                const int size = kind == 'x' || kind == 'w' ? w : h;
                const bool position = kind == 'x' || kind == 'y';
                EXPECT_EQ(lower, position ? 0 : 1) << id << " at " << w;
                EXPECT_EQ(upper, position ? size - 1 : size) << id << " at " << w;
            }
            userPressKey(dlg, VK_ESCAPE);
        });
    }
}

TEST_F(MainDialogTest, TitleNamesTheSizeAndTheCamera) {
    const std::string longName(99, 'n');
    AddDevice(longName);
    struct Case {
        int deviceNo;
        std::string title;
    };
    // Device 1 is the simulated camera and device 2 the added one, whose 99-character name must
    // appear whole. Device 3 leaves nothing after the dash.
    const Case cases[] = {{1, "フォーカス調整 [640 x 480] - Simulated lens camera"},
                          {2, "フォーカス調整 [640 x 480] - " + longName},
                          {3, "フォーカス調整 [640 x 480] - "}};
    for (const Case& c : cases) {
        ImgAcqCtrl.m_nDeviceNo = c.deviceNo;
        Run([&](CTessaroDlg&, HWND dlg) {
            EXPECT_EQ(WindowText(dlg), c.title);
            userPressKey(dlg, VK_ESCAPE);
        });
    }
}

TEST_F(MainDialogTest, SetUpEmptiesTheGraph) {
    // A value appended before Run must be gone once the dialog has opened.
    FocusHistory.Append(0.5);
    Run([](CTessaroDlg&, HWND dlg) {
        EXPECT_EQ(FocusHistory.Count(), 0);
        userPressKey(dlg, VK_ESCAPE);
    });
}

struct MessageSeen {
    std::string text, caption;
    UINT type = 0;
    int count = 0;
};

// The hook catches the next message box only. It copies the text, caption and style, counts the
// call and returns IDOK so the box closes without input.
void WatchNextMessage(MessageSeen* seen) {
    userHookNextMessageBox([seen](const char* text, const char* caption, UINT type) {
        seen->text = text;
        seen->caption = caption;
        seen->type = type;
        ++seen->count;
        return IDOK;
    });
}

TEST_F(MainDialogTest, EnterValidatesTheFieldsAndKeepsTheDialogOnAFailure) {
    struct Case {
        int id;
        const char* typed;
        const char* message;
    };
    // Each field fails a different rule: below the 0 to 9999 range, empty, and above the 1 to 9999
    // range of a size field. Mode 1 makes the white and black fields visible.
    const Case cases[] = {
        {IDC_AREA_X, "-3", "0 から 9999 までの整数を入力してください。"},
        {IDC_WHITE_WIDTH, "", "整数を入力してください。"},
        {IDC_BLACK_HEIGHT, "10000", "1 から 9999 までの整数を入力してください。"}};
    for (const Case& c : cases) {
        settings.AdjustMode = 1;
        const INT_PTR result = Run([&](CTessaroDlg&, HWND dlg) {
            HWND field = GetDlgItem(dlg, c.id);
            userTypeText(field, c.typed);
            MessageSeen seen;
            WatchNextMessage(&seen);
            userPressKey(field, VK_RETURN);
            userProcessPending();
            EXPECT_EQ(seen.count, 1) << c.id;
            EXPECT_EQ(seen.text, c.message);
            EXPECT_EQ(seen.caption, "Tessaro");
            // Masking with 0xF0 keeps only the icon bits of the message box style.
            EXPECT_EQ(seen.type & 0xF0, static_cast<UINT>(MB_ICONEXCLAMATION));
            EXPECT_EQ(GetFocus(), field);
            EXPECT_TRUE(IsWindowVisible(dlg));
            // Cleared before the Cancel click, so the hook cannot catch a later box, and Cancel
            // ends the dialog with IDCANCEL.
            userHookNextMessageBox(nullptr);
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(result, IDCANCEL) << c.id;
    }
}

TEST_F(MainDialogTest, EnterWithValidFieldsEndsTheDialog) {
    // A field showing a value beyond the picture still passes (0 to 9999).
    const INT_PTR result = Run([](CTessaroDlg&, HWND dlg) {
        userTypeText(GetDlgItem(dlg, IDC_AREA_X), "5000");
        userPressKey(GetDlgItem(dlg, IDC_AREA_X), VK_RETURN);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(MainDialogTest, SystemMenuAboutItemOpensTheAboutBox) {
    bool aboutShown = false;
    // The first callback drives the main dialog; the second receives the About box when it opens.
    const INT_PTR result = Run(
        [](CTessaroDlg&, HWND dlg) {
            HMENU menu = GetSystemMenu(dlg, FALSE);
            ASSERT_NE(menu, nullptr);
            const int n = GetMenuItemCount(menu);
            ASSERT_GE(n, 2);
            // The About item is last in the system menu, after a separator whose ID reads 0.
            EXPECT_EQ(GetMenuItemID(menu, n - 2), 0u) << "separator";
            EXPECT_EQ(GetMenuItemID(menu, n - 1), static_cast<UINT>(IDM_ABOUTBOX));
            char text[64] = "";
            GetMenuStringA(menu, static_cast<UINT>(n - 1), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, "バージョン情報 Tessaro(&A)...");
            // The toolkit's own pop-up, opened and chosen with real keys: its last item.
            bool opened = false;
            // Runs once the pop-up is open: Up from the fresh menu selects its last item, and
            // Return chooses it.
            userSetPopupMenuHook([&] {
                opened = true;
                EXPECT_TRUE(userRealKey(VK_UP));
                EXPECT_TRUE(userRealKey(VK_RETURN));
            });
            EXPECT_TRUE(userRealKey(VK_SPACE, RealModifier::Alt));
            // The menu's loop and then the About box's run within.
            for (int i = 0; i < 1000 && !opened; ++i) {
                userProcessPending();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            userSetPopupMenuHook(nullptr);
            EXPECT_TRUE(opened);
            userPressKey(dlg, VK_ESCAPE);
        },
        [&](HWND about) {
            aboutShown = true;
            EXPECT_EQ(WindowText(about), "バージョン情報 Tessaro");
            userSaveWindowPng(about, ArtifactPath("about-box.png").c_str());
            Click(about, IDOK);
        });
    EXPECT_TRUE(aboutShown);
    // Escape closes the main dialog after the About box, giving IDCANCEL.
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
