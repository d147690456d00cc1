// The keyboard focus under real input, as the platform's dialog manager keeps it: clicks off the
// controls leave it where it was, the arrows move it through a group, push-like buttons show
// it, Alt+F4 closes; and the pointer's first step into the client area after a button let go
// of it is a move.
#include "DialogFixture.h"

#include <wx/utils.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::pair<int, int>>;

constexpr DWORD Spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;

// Processes events until done() holds or about three seconds have passed.
bool settle(const std::function<bool()>& done) {
    for (int i = 0; i < 300 && !done(); ++i) {
        userProcessPending();
        wxMilliSleep(10);
    }
    userProcessPending();
    return done();
}

// In the parent dialog's client coordinates.
RECT rectOf(HWND control) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(control, &placement);
    return placement.rcNormalPosition;
}

POINT centreOf(HWND control) {
    const RECT r = rectOf(control);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

POINT dialogUnits(HWND dlg, int x, int y) {
    RECT r{x, y, 0, 0};
    MapDialogRect(dlg, &r);
    return {r.left, r.top};
}

bool realClickOn(HWND control) {
    const POINT p = centreOf(control);
    return userRealClick(GetParent(control), p.x, p.y, RealButton::Left);
}

}  // namespace

// The operator steps a field with Up, clicks somewhere that is no control, and steps it again:
// the second Up still reaches the field. A notifying static hears its click, and still takes
// no focus.
TEST_F(WindowTest, RealClicksOffTheControlsLeaveTheFocusInTheField) {
    HWND d = create({item(10, WC_EDITA, "5", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                     item(11, UPDOWN_CLASSA, "", 45, 5, 10, 15, Spin),
                     item(12, WC_STATICA, "", 70, 5, 32, 13, SS_BLACKFRAME | SS_NOTIFY),
                     item(13, WC_STATICA, "", 5, 30, 60, 40, SS_BLACKFRAME),
                     item(-1, WC_BUTTONA, "枠", 70, 30, 80, 40, BS_GROUPBOX),
                     item(15, WC_BUTTONA, "OK", 5, 80, 40, 14, WS_TABSTOP)},
                    200, 120);
    SendMessageA(GetDlgItem(d, 11), UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    HWND edit = GetDlgItem(d, 10);
    struct Case {
        const char* name;
        POINT where;     // client point of the dialog
        bool notifying;  // the static hears the click; otherwise the dialog does
    } cases[] = {
        {"background", dialogUnits(d, 190, 110), false},
        {"notifying static", centreOf(GetDlgItem(d, 12)), true},
        {"frame static", centreOf(GetDlgItem(d, 13)), false},
        {"group box", dialogUnits(d, 110, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(realClickOn(edit));
        ASSERT_TRUE(settle([&] { return GetFocus() == edit; }));
        const int value = int(GetDlgItemInt(d, 10, nullptr, TRUE));
        ASSERT_TRUE(userRealKey(VK_UP));
        ASSERT_TRUE(settle([&] { return int(GetDlgItemInt(d, 10, nullptr, TRUE)) == value + 1; }));
        clearLog();
        ASSERT_TRUE(userRealClick(d, c.where.x, c.where.y, RealButton::Left));
        EXPECT_TRUE(settle([&] {
            return c.notifying ? commands() == Commands{{12, STN_CLICKED}}
                               : !messagesOf(WM_LBUTTONUP).empty();
        }));
        EXPECT_EQ(edit, GetFocus());
        ASSERT_TRUE(userRealKey(VK_UP));
        EXPECT_TRUE(settle([&] { return int(GetDlgItemInt(d, 10, nullptr, TRUE)) == value + 2; }));
    }
}

// Right and Down go to the next control of the group, Left and Up to the previous, round the
// group and past what takes no focus; an automatic radio button reached is checked and its
// parent hears BN_CLICKED. Tab into the group lands on its checked button.
TEST_F(WindowTest, RealArrowKeysMoveThroughARadioGroupAndCheckWhatTheyReach) {
    for (const DWORD look : {DWORD(BS_PUSHLIKE), DWORD(0)}) {
        SCOPED_TRACE(look ? "push-like" : "plain");
        HWND d = create(
            {item(10, WC_EDITA, "", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
             item(-1, WC_BUTTONA, "方式", 5, 25, 190, 40, BS_GROUPBOX | WS_GROUP),
             item(20, WC_BUTTONA, "DFS", 10, 38, 49, 20,
                  BS_AUTORADIOBUTTON | look | WS_GROUP | WS_TABSTOP),
             item(21, WC_BUTTONA, "MTF", 65, 38, 49, 20, BS_AUTORADIOBUTTON | look),
             item(22, WC_BUTTONA, "他", 120, 38, 49, 20, BS_AUTORADIOBUTTON | look | WS_DISABLED),
             item(23, WC_STATICA, "", 175, 38, 15, 15, SS_BLACKFRAME),
             item(30, WC_BUTTONA, "OK", 5, 80, 40, 14, WS_GROUP | WS_TABSTOP)},
            200, 120);
        CheckDlgButton(d, 20, BST_CHECKED);
        ASSERT_TRUE(realClickOn(GetDlgItem(d, 20)));
        ASSERT_TRUE(settle([&] { return GetFocus() == GetDlgItem(d, 20); }));
        struct Step {
            UINT vk;
            int focus;
            Commands heard;
        } steps[] = {
            {VK_RIGHT, 21, {{21, BN_CLICKED}}},
            {VK_DOWN, 20, {{20, BN_CLICKED}}},  // round, past the disabled one and the static
            {VK_UP, 21, {{21, BN_CLICKED}}},
            {VK_LEFT, 20, {{20, BN_CLICKED}}},
            {VK_LEFT, 21, {{21, BN_CLICKED}}},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.vk);
            clearLog();
            ASSERT_TRUE(userRealKey(s.vk));
            EXPECT_TRUE(settle([&] { return GetFocus() == GetDlgItem(d, s.focus); }));
            EXPECT_EQ(s.heard, commands());
            for (int id : {20, 21})
                EXPECT_EQ(id == s.focus ? BST_CHECKED : BST_UNCHECKED, IsDlgButtonChecked(d, id));
        }
        // MTF is checked now: Tab from the field reaches it, not the group's first button.
        SetFocus(GetDlgItem(d, 10));
        clearLog();
        ASSERT_TRUE(userRealKey(VK_TAB));
        EXPECT_TRUE(settle([&] { return GetFocus() == GetDlgItem(d, 21); }));
        ASSERT_TRUE(userRealKey(VK_TAB));
        EXPECT_TRUE(settle([&] { return GetFocus() == GetDlgItem(d, 30); }));
        EXPECT_EQ((Commands{{10, EN_KILLFOCUS}}), commands());  // and no click
        DestroyWindow(d);
    }
}

// A push-like button with the keyboard focus shows a ring inside its edge, where the toolkit's
// own buttons show theirs, and nothing else of it changes.
TEST_F(WindowTest, PushLikeButtonsShowTheFocusRing) {
    HWND d = create({item(10, WC_EDITA, "", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                     item(20, WC_BUTTONA, "調整開始", 5, 30, 74, 46,
                          BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, WS_EX_CLIENTEDGE),
                     item(21, WC_BUTTONA, "DFS", 90, 30, 49, 24,
                          BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP),
                     item(30, WC_BUTTONA, "OK", 150, 30, 40, 14, WS_GROUP | WS_TABSTOP)},
                    200, 90);
    CheckDlgButton(d, 21, BST_CHECKED);
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    auto shot = [&](const std::string& name) {
        const std::string path = "/tmp/user-focus-ring-" + name + ".png";
        std::remove(path.c_str());
        EXPECT_TRUE(userSaveWindowPng(d, path.c_str()));
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
        EXPECT_NE(nullptr, pixbuf);
        return pixbuf;
    };
    for (int id : {20, 21}) {
        SCOPED_TRACE(id);
        SetFocus(GetDlgItem(d, 10));
        GdkPixbuf* before = shot("before-" + std::to_string(id));
        ASSERT_TRUE(userRealKey(VK_TAB));
        if (id == 21) {
            ASSERT_TRUE(userRealKey(VK_TAB));
        }
        ASSERT_TRUE(settle([&] { return GetFocus() == GetDlgItem(d, id); }));
        GdkPixbuf* after = shot("focused-" + std::to_string(id));
        ASSERT_TRUE(before && after);
        // Where the shots differ within the button: along much of its outline 2 to 6 pixels
        // inside the face (past the client edge), and nowhere deeper: the face's own border
        // may take the theme's focused colour, the caption stays.
        const RECT r = rectOf(GetDlgItem(d, id));
        const int inset = id == 20 ? 2 : 0;
        int ring = 0, elsewhere = 0;
        const int stride = gdk_pixbuf_get_rowstride(before), n = gdk_pixbuf_get_n_channels(before);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const guchar* a = gdk_pixbuf_get_pixels(before) + y * stride + x * n;
                const guchar* b = gdk_pixbuf_get_pixels(after) + y * stride + x * n;
                if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2])
                    continue;
                const int edge =
                    std::min({x - r.left, r.right - 1 - x, y - r.top, r.bottom - 1 - y}) - inset;
                if (edge < 0 || edge > 6)
                    ++elsewhere;
                else if (edge >= 2)
                    ++ring;
            }
        const int outline = 2 * ((r.right - r.left) + (r.bottom - r.top));
        EXPECT_GT(ring, outline / 4);
        EXPECT_EQ(0, elsewhere);
        g_object_unref(before);
        g_object_unref(after);
    }
}

// Alt+F4 is the system menu's Close: WM_SYSCOMMAND SC_CLOSE, then the cancel command, from
// wherever the focus is in the dialog.
TEST_F(WindowTest, RealAltF4IsTheSystemMenusClose) {
    HWND d = create({item(10, WC_EDITA, "", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                     item(20, WC_BUTTONA, "DFS", 5, 30, 49, 24,
                          BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP)});
    m_handler = [](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && LOWORD(w) == IDCANCEL)
            return 0;  // recorded only
        return std::nullopt;
    };
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    for (int id : {10, 20}) {
        SCOPED_TRACE(id);
        SetFocus(GetDlgItem(d, id));
        clearLog();
        ASSERT_TRUE(userRealKey(VK_F4, RealModifier::Alt));
        EXPECT_TRUE(settle([&] { return !commands().empty(); }));
        ASSERT_EQ(1u, messagesOf(WM_SYSCOMMAND).size());
        EXPECT_EQ(WPARAM(SC_CLOSE), messagesOf(WM_SYSCOMMAND)[0].wParam);
        EXPECT_EQ((Commands{{IDCANCEL, BN_CLICKED}}), commands());
    }
}

// Move from the system menu, with no window manager to take it: the arrows move the window,
// Enter keeps the place and Esc puts it back; meanwhile the field that has the focus hears no
// key, and the dialog neither ends nor hears a command. Afterwards the keys reach it again.
TEST_F(WindowTest, RealSystemMenuMoveMovesTheWindowByTheKeyboard) {
    HWND d = create({item(10, WC_EDITA, "5", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                     item(11, UPDOWN_CLASSA, "", 45, 5, 10, 15, Spin)});
    SendMessageA(GetDlgItem(d, 11), UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    HWND edit = GetDlgItem(d, 10);
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    SetFocus(edit);
    auto where = [d] {
        RECT r{};
        GetWindowRect(d, &r);
        return POINT{r.left, r.top};
    };
    struct Case {
        const char* name;
        std::vector<UINT> arrows;
        UINT end;
        POINT moved;  // from where it was, once the move has ended
    } cases[] = {
        {"Enter keeps", {VK_RIGHT, VK_RIGHT, VK_DOWN}, VK_RETURN, {16, 8}},
        {"Esc puts back", {VK_LEFT, VK_UP, VK_UP}, VK_ESCAPE, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const POINT from = where();
        clearLog();
        int opened = 0;
        userSetPopupMenuHook([&] {
            ++opened;
            EXPECT_TRUE(userRealKey(VK_DOWN));  // the first item: 移動
            EXPECT_TRUE(userRealKey(VK_RETURN));
        });
        ASSERT_TRUE(userRealKey(VK_SPACE, RealModifier::Alt));
        settle([&] { return !messagesOf(WM_SYSCOMMAND).empty(); });
        userSetPopupMenuHook(nullptr);
        ASSERT_EQ(1, opened);
        ASSERT_EQ(1u, messagesOf(WM_SYSCOMMAND).size());
        EXPECT_EQ(WPARAM(SC_MOVE), messagesOf(WM_SYSCOMMAND)[0].wParam);
        POINT want = from;
        for (UINT vk : c.arrows) {
            want.x += vk == VK_RIGHT ? 8 : vk == VK_LEFT ? -8 : 0;
            want.y += vk == VK_DOWN ? 8 : vk == VK_UP ? -8 : 0;
            ASSERT_TRUE(userRealKey(vk));
            EXPECT_TRUE(settle([&] { return where().x == want.x && where().y == want.y; }));
        }
        ASSERT_TRUE(userRealKey(c.end));
        EXPECT_TRUE(settle(
            [&] { return where().x == from.x + c.moved.x && where().y == from.y + c.moved.y; }));
        EXPECT_EQ(GetDlgItemInt(d, 10, nullptr, TRUE), 5u) << "an arrow reached the field";
        for (const auto& [id, code] : commands())
            EXPECT_TRUE(id != IDOK && id != IDCANCEL) << "Enter or Esc reached the dialog";
        EXPECT_TRUE(IsWindowVisible(d));
        EXPECT_EQ(edit, GetFocus());
    }
    ASSERT_TRUE(userRealKey(VK_UP));
    EXPECT_TRUE(settle([&] { return GetDlgItemInt(d, 10, nullptr, TRUE) == 6u; }));
}

// After a push-like button let go of the pointer, the first step into the background is a
// move the dialog hears; the same point again is none.
TEST_F(WindowTest, FirstRealMoveAfterAButtonClickIsHeard) {
    HWND d = create({item(20, WC_BUTTONA, "DFS", 5, 5, 49, 24,
                          BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP)});
    ASSERT_TRUE(realClickOn(GetDlgItem(d, 20)));
    settle([&] { return IsDlgButtonChecked(d, 20) == BST_CHECKED; });
    clearLog();
    ASSERT_TRUE(userRealMove(d, 250, 150));
    EXPECT_TRUE(settle([&] { return !messagesOf(WM_MOUSEMOVE).empty(); }));
    ASSERT_EQ(1u, messagesOf(WM_MOUSEMOVE).size());
    EXPECT_EQ(MAKELPARAM(250, 150), messagesOf(WM_MOUSEMOVE)[0].lParam);
    ASSERT_TRUE(userRealMove(d, 250, 150));
    ASSERT_TRUE(userRealMove(d, 251, 150));
    EXPECT_TRUE(settle([&] { return messagesOf(WM_MOUSEMOVE).size() >= 2; }));
    ASSERT_EQ(2u, messagesOf(WM_MOUSEMOVE).size());
    EXPECT_EQ(MAKELPARAM(251, 150), messagesOf(WM_MOUSEMOVE)[1].lParam);
}
