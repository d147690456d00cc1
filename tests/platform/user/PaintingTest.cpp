// The painting model and the mouse over the dialog's surface.
#include "DialogFixture.h"

#include <cstdio>

namespace {

constexpr uint32_t Black = 0x000000, Red = 0xFF0000;

std::vector<DialogItemTemplate> panels() {
    return {
        // Panel frame: static edge outside, black frame inside (pixels 12..656 x 11..494).
        item(1006, WC_STATICA, "", 7, 7, 100, 60, SS_BLACKFRAME, WS_EX_STATICEDGE),
        // Swatch: black frame, notifies (pixels 210..266 x 11..31).
        item(1002, WC_STATICA, "", 120, 7, 32, 13, SS_BLACKFRAME | SS_NOTIFY),
        item(1004, WC_STATICA, "9999", 120, 30, 22, 13, SS_CENTER | SS_CENTERIMAGE | WS_GROUP,
             WS_EX_STATICEDGE),
    };
}

}  // namespace

TEST_F(WindowTest, ErasingFillsAndDrawsTheDialogsOwnStatics) {
    HWND d = create(panels(), 160, 80);
    const uint32_t face = surfacePixel(d, 2, 2);
    EXPECT_NE(Black, face);
    // 1006: left 12, top 11, right 12 + 175 = 187, bottom 11 + 90 = 101.
    EXPECT_EQ(0xA0A0A0u, surfacePixel(d, 12, 50));   // static edge, shadow side
    EXPECT_EQ(Black, surfacePixel(d, 13, 50));       // frame inside it
    EXPECT_EQ(face, surfacePixel(d, 14, 50));        // the inside is left to the program
    EXPECT_EQ(0xFFFFFFu, surfacePixel(d, 186, 50));  // edge, light side
    EXPECT_EQ(Black, surfacePixel(d, 185, 50));
    EXPECT_EQ(Black, surfacePixel(d, 100, 99));
    EXPECT_EQ(0xFFFFFFu, surfacePixel(d, 100, 100));
    EXPECT_EQ(face, surfacePixel(d, 100, 101));
    // The swatch has its frame and no edge.
    EXPECT_EQ(Black, surfacePixel(d, 210, 11));
    EXPECT_EQ(face, surfacePixel(d, 209, 11));
    // A hidden frame is not drawn after the next erase.
    ShowWindow(GetDlgItem(d, 1002), SW_HIDE);
    userProcessPending();
    EXPECT_EQ(face, surfacePixel(d, 210, 11));
}

TEST_F(WindowTest, PaintIsClippedToTheInvalidRegionAndErasesOnlyWhenAsked) {
    std::vector<RECT> paintBoxes;
    bool paintRed = true;
    m_handler = [&](HWND wnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT || !paintRed)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        paintBoxes.push_back(ps.rcPaint);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT all{0, 0, 10000, 10000};
        FillRect(dc, &all, red);  // the clip keeps it inside what was invalid
        DeleteObject(red);
        EndPaint(wnd, &ps);
        return 0;
    };
    HWND d = create(panels(), 160, 80);
    const RECT a{20, 20, 30, 30}, b{60, 25, 70, 28};
    paintBoxes.clear();
    clearLog();
    // Paint everything red first, then check that only a and b change after a repaint.
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    HDC windowDc = GetDC(d);
    RECT all{0, 0, 1000, 1000};
    FillRect(windowDc, &all, green);
    ReleaseDC(d, windowDc);
    DeleteObject(green);
    InvalidateRect(d, &a, FALSE);
    InvalidateRect(d, &b, FALSE);
    userProcessPending();
    ASSERT_EQ(1u, paintBoxes.size());  // both merged into one paint
    EXPECT_EQ(20, paintBoxes[0].left);
    EXPECT_EQ(20, paintBoxes[0].top);
    EXPECT_EQ(70, paintBoxes[0].right);
    EXPECT_EQ(30, paintBoxes[0].bottom);
    EXPECT_EQ(Red, surfacePixel(d, 20, 20));
    EXPECT_EQ(Red, surfacePixel(d, 29, 29));
    EXPECT_EQ(0x00FF00u, surfacePixel(d, 30, 29));  // right and bottom are outside
    EXPECT_EQ(0x00FF00u,
              surfacePixel(d, 45, 26));  // between the two: inside the box, not the region
    EXPECT_EQ(Red, surfacePixel(d, 65, 26));
    EXPECT_TRUE(messagesOf(WM_ERASEBKGND).empty());

    // With erase: WM_ERASEBKGND comes first and DefDlgProcA draws the frames again.
    paintRed = false;
    clearLog();
    const RECT frameEdge{0, 0, 20, 80};
    InvalidateRect(d, &frameEdge, TRUE);
    userProcessPending();
    std::vector<UINT> order;
    for (const Message& m : m_log)
        if (m.msg == WM_ERASEBKGND || m.msg == WM_PAINT)
            order.push_back(m.msg);
    EXPECT_EQ((std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}), order);  // erased inside BeginPaint
    EXPECT_EQ(Black, surfacePixel(d, 13, 50));
    EXPECT_EQ(surfacePixel(d, 2, 2), surfacePixel(d, 14, 50));
    EXPECT_EQ(0x00FF00u, surfacePixel(d, 20, 50));  // outside what was invalid
}

// A handler that passes WM_PAINT on to the default handling inside its own paint, as the
// class library's base handlers do, still gets its painting onto the screen.
TEST_F(WindowTest, APaintNestedInsideAnotherReachesTheScreen) {
    m_handler = [&](HWND wnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &ps.rcPaint, red);
        DeleteObject(red);
        DefDlgProcA(wnd, WM_PAINT, 0, 0);
        EndPaint(wnd, &ps);
        return 0;
    };
    HWND d = create(panels(), 160, 80);
    const RECT area{30, 40, 60, 70};
    InvalidateRect(d, &area, FALSE);
    userProcessPending();
    uint32_t shown = 0;
    ASSERT_TRUE(userReadScreenPixel(d, 45, 55, &shown));
    EXPECT_EQ(Red, shown);
}

TEST_F(WindowTest, PaintLeftToTheDefaultValidates) {
    HWND d = create(panels(), 160, 80);
    clearLog();
    InvalidateRect(d, nullptr, FALSE);
    userProcessPending();
    userProcessPending();
    EXPECT_EQ(1u, messagesOf(WM_PAINT).size());
    ValidateRect(d, nullptr);
    const RECT r{0, 0, 5, 5};
    InvalidateRect(d, &r, FALSE);
    ValidateRect(d, &r);
    clearLog();
    userProcessPending();
    EXPECT_TRUE(messagesOf(WM_PAINT).empty());
}

TEST_F(WindowTest, MouseOverBackgroundAndTransparentStaticsReachesTheDialog) {
    HWND d = create(panels(), 160, 80);
    struct Case {
        UINT msg;
        int x, y;
        UINT wantDialog;  // message the dialog gets, 0 for none
        int wantCommand;  // notification from 1002, -1 for none
    } cases[] = {
        {WM_MOUSEMOVE, 50, 50, WM_MOUSEMOVE, -1},  // inside the panel frame (transparent)
        {WM_LBUTTONDOWN, 50, 50, WM_LBUTTONDOWN, -1},
        {WM_MOUSEMOVE, 220, 15, 0, -1},  // over the swatch (SS_NOTIFY)
        {WM_LBUTTONDOWN, 220, 15, 0, STN_CLICKED},
        {WM_LBUTTONDBLCLK, 220, 15, 0, STN_DBLCLK},
        {WM_MOUSEMOVE, 215, 50, WM_MOUSEMOVE, -1},  // the cursor text static is transparent
        {WM_MOUSEMOVE, 2, 150, WM_MOUSEMOVE, -1},
    };
    for (const Case& c : cases) {
        clearLog();
        userMouse(d, c.msg, c.x, c.y);
        std::vector<Message> got = messagesOf(c.wantDialog ? c.wantDialog : c.msg);
        if (c.wantDialog) {
            ASSERT_EQ(1u, got.size()) << c.msg << " at " << c.x << "," << c.y;
            EXPECT_EQ(MAKELPARAM(c.x, c.y), got[0].lParam);
        } else {
            EXPECT_TRUE(got.empty()) << c.msg << " at " << c.x << "," << c.y;
        }
        std::vector<std::pair<int, int>> want;
        if (c.wantCommand >= 0)
            want.push_back({1002, c.wantCommand});
        EXPECT_EQ(want, commands()) << c.msg << " at " << c.x << "," << c.y;
    }
    EXPECT_EQ(MK_LBUTTON, [&] {
        clearLog();
        userMouse(d, WM_LBUTTONDOWN, 50, 50);
        return messagesOf(WM_LBUTTONDOWN).at(0).wParam;
    }());
}

TEST_F(WindowTest, ScreenshotShowsEveryKindOfControl) {
    std::vector<uint32_t> icon(32 * 32), logo(200 * 24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            icon[size_t(y * 32 + x)] =
                (x - 16) * (x - 16) + (y - 16) * (y - 16) < 200 ? 0xFF2060C0u : 0;
    for (size_t i = 0; i < logo.size(); ++i)
        logo[i] = (i % 200) < 100 ? 0x204080u : 0xE0E0E0u;
    userRegisterIcon(401, 32, 32, icon.data());
    userRegisterBitmap(402, 200, 24, logo.data());
    constexpr DWORD Spin =
        UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
    HWND d = create(
        {
            item(1006, WC_STATICA, "", 7, 7, 100, 80, SS_BLACKFRAME, WS_EX_STATICEDGE),
            item(1025, WC_BUTTONA, "調整開始", 7, 95, 74, 46,
                 BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP,
                 WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE),
            item(-1, WC_BUTTONA, "カメラ設定", 90, 90, 125, 51, BS_GROUPBOX),
            item(1009, WC_BUTTONA, "取込サイズ変更", 96, 106, 56, 24, WS_TABSTOP),
            item(1039, WC_BUTTONA, "DFS", 158, 106, 25, 24,
                 BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP),
            item(1040, WC_BUTTONA, "MTF", 185, 106, 25, 24, BS_AUTORADIOBUTTON | BS_PUSHLIKE),
            item(1032, WC_BUTTONA, "処理範囲", 115, 7, 116, 50, BS_GROUPBOX),
            item(1034, WC_STATICA, "開始[X-Y]：", 120, 24, 34, 9, SS_RIGHT | WS_GROUP),
            item(1010, WC_EDITA, "", 156, 21, 32, 15, ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP,
                 WS_EX_CLIENTEDGE),
            item(1016, UPDOWN_CLASSA, "", 181, 15, 10, 15, Spin),
            item(1012, WC_EDITA, "", 192, 21, 32, 15, ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP,
                 WS_EX_CLIENTEDGE),
            item(1020, UPDOWN_CLASSA, "", 219, 17, 10, 15, Spin),
            item(1056, WC_STATICA, "表示色：", 120, 42, 34, 9, SS_RIGHT | WS_GROUP),
            item(1002, WC_STATICA, "", 156, 40, 32, 13, SS_BLACKFRAME | SS_NOTIFY),
            item(1015, WC_BUTTONA, "処理範囲を表示する", 115, 60, 90, 11,
                 BS_AUTOCHECKBOX | WS_TABSTOP),
            item(1054, WC_EDITA, "1000", 200, 72, 28, 15, ES_RIGHT | ES_READONLY, WS_EX_CLIENTEDGE),
            item(1005, TRACKBAR_CLASSA, "", 115, 73, 80, 14, TBS_BOTH | TBS_NOTICKS | WS_TABSTOP),
            item(1007, WC_COMBOBOXA, "", 240, 7, 100, 100, CBS_DROPDOWNLIST | WS_TABSTOP),
            item(1041, WC_BUTTONA, "ラジオ", 240, 30, 60, 10, BS_AUTORADIOBUTTON | WS_GROUP),
            item(IDCANCEL, WC_BUTTONA, "終了", 240, 106, 46, 24, BS_FLAT | WS_TABSTOP),
            item(-1, WC_STATICA, "", 220, 145, 117, 19, SS_BITMAP, WS_EX_CLIENTEDGE, 402),
            item(-1, WC_STATICA, "", 300, 50, 21, 20, SS_ICON, 0, 401),
            item(1004, WC_STATICA, "-1", 250, 70, 22, 13, SS_CENTER | SS_CENTERIMAGE | WS_GROUP,
                 WS_EX_STATICEDGE),
        },
        350, 170);
    SendMessageA(GetDlgItem(d, 1016), UDM_SETRANGE, 0, MAKELPARAM(639, 0));
    SetDlgItemInt(d, 1010, 320, TRUE);
    SetDlgItemInt(d, 1012, 240, TRUE);
    CheckDlgButton(d, 1025, BST_CHECKED);
    CheckDlgButton(d, 1039, BST_CHECKED);
    CheckDlgButton(d, 1015, BST_CHECKED);
    SendMessageA(GetDlgItem(d, 1007), CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>("シミュレーション カメラ"));
    SendMessageA(GetDlgItem(d, 1007), CB_SETCURSEL, 0, 0);
    SendMessageA(GetDlgItem(d, 1005), TBM_SETPOS, TRUE, 30);
    const char* path = "/tmp/user-every-control.png";
    std::remove(path);
    ASSERT_TRUE(userSaveWindowPng(d, path));
    FILE* f = std::fopen(path, "rb");
    ASSERT_NE(nullptr, f);
    unsigned char sig[8] = {};
    EXPECT_EQ(8u, std::fread(sig, 1, 8, f));
    std::fclose(f);
    EXPECT_EQ(0x89, sig[0]);
    EXPECT_EQ('P', sig[1]);
    // The statics drawn for the dialog are in the surface, where the program paints too: the
    // icon, the logo cut to its edge, and the frames drawn after them.
    EXPECT_EQ(0x2060C0u, surfacePixel(d, 525 + 16, 75 + 16));
    EXPECT_EQ(0x204080u, surfacePixel(d, 385 + 2, 218 + 2));
    EXPECT_EQ(Black, surfacePixel(d, 13, 50));
    EXPECT_EQ(Black, surfacePixel(d, 273, 60));
}
