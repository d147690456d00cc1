// The dialog manager: keys, the modal loop, ending and destroying dialogs, handles, the
// system menu, message boxes and resources.
#include "DialogFixture.h"

#include <wx/debug.h>
#include <wx/frame.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <thread>

#include "gdi/SoftwareDc.h"

#include "user/ModalWindows.h"
#include "NativeWindow.h"

using Commands = std::vector<std::pair<int, int>>;

namespace {

// These controls are shared by many tests: edit 10, button 1008 and a flat IDCANCEL button. None
// is a default push button, so Enter in the edit falls back to IDOK.
std::vector<DialogItemTemplate> editAndButtons() {
    return {item(10, WC_EDITA, "", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
            item(1008, WC_BUTTONA, "保存", 5, 25, 50, 14, WS_TABSTOP),
            item(IDCANCEL, WC_BUTTONA, "終了", 60, 25, 46, 14, BS_FLAT | WS_TABSTOP)};
}

}  // namespace

TEST_F(WindowTest, KeysGoWhereTheDialogManagerSendsThem) {
    HWND d = create(editAndButtons());
    HWND edit = GetDlgItem(d, 10), save = GetDlgItem(d, 1008);
    struct Case {
        HWND focus;
        UINT vk;
        Commands want;
    } cases[] = {
        {edit, VK_RETURN, {{IDOK, BN_CLICKED}}},  // no default push button: IDOK
        {save, VK_RETURN, {{1008, BN_CLICKED}}},  // Enter on a push button clicks it
        {edit, VK_ESCAPE, {{IDCANCEL, BN_CLICKED}}},
        {d, VK_ESCAPE, {{IDCANCEL, BN_CLICKED}}},
    };
    // Each case starts from an empty log and presses one key on the given window; IDOK is sent
    // although no control has that id.
    for (const Case& c : cases) {
        clearLog();
        userPressKey(c.focus, c.vk);
        EXPECT_EQ(c.want, commands()) << "key " << c.vk;
    }
    // With a default push button Enter gives its id.
    HWND withDefault =
        create({item(10, WC_EDITA, "", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                item(1009, WC_BUTTONA, "既定", 5, 25, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP)});
    clearLog();
    // Enter in the edit now goes to the default push button 1009 instead of IDOK.
    userPressKey(GetDlgItem(withDefault, 10), VK_RETURN);
    EXPECT_EQ((Commands{{1009, BN_CLICKED}}), commands());
}

TEST_F(WindowTest, TabMovesThroughTabStopsInTemplateOrder) {
    // The static has no WS_TABSTOP, and item 12 is built without item(), so it has no WS_VISIBLE
    // and stays hidden. Tab passes over both.
    HWND d = create({item(10, WC_EDITA, "", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                     item(-1, WC_STATICA, "ラベル", 50, 5, 40, 9),
                     item(11, WC_EDITA, "", 5, 25, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                     {12, WC_EDITA, "", 5, 45, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE, 0},  // hidden
                     item(13, WC_BUTTONA, "OK", 5, 65, 40, 14, WS_TABSTOP)});
    SetFocus(GetDlgItem(d, 10));
    std::vector<int> order;
    // Three presses from 10 visit 11 and 13, then wrap round to 10.
    for (int i = 0; i < 3; ++i) {
        userPressKey(GetFocus(), VK_TAB);
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ((std::vector<int>{11, 13, 10}), order);
}

TEST_F(WindowTest, CloseBoxGoesThroughSysCommandAndCloseToCancel) {
    HWND d = create(editAndButtons());
    clearLog();
    // The dialog's native window is taken to be a wxFrame.
    static_cast<wxFrame*>(userNativeWindow(d))->Close();  // what the close box does
    std::vector<UINT> seen;
    // Only these three kinds are collected, because other messages are logged in between.
    for (const Message& m : m_log)
        if (m.msg == WM_SYSCOMMAND || m.msg == WM_CLOSE || m.msg == WM_COMMAND)
            seen.push_back(m.msg);
    EXPECT_EQ((std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_COMMAND}), seen);
    EXPECT_EQ(SC_CLOSE, messagesOf(WM_SYSCOMMAND).at(0).wParam);
    EXPECT_EQ((Commands{{IDCANCEL, BN_CLICKED}}), commands());
    // DefDlgProcA turns WM_CLOSE into an IDCANCEL click but does not destroy the dialog.
    EXPECT_TRUE(IsWindow(d));  // closing is the procedure's business
}

TEST_F(WindowTest, SystemMenuHasMoveAndCloseAndTheProgramsItems) {
    HWND d = create(editAndButtons());
    HMENU menu = GetSystemMenu(d, FALSE);
    ASSERT_NE(nullptr, menu);
    ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
    ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 0x10, "バージョン情報 Tessaro(&A)..."));
    std::vector<UINT> ids;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        ids.push_back(GetMenuItemID(menu, i));
    // The default menu holds only SC_MOVE and SC_CLOSE; the separator reports id 0.
    EXPECT_EQ((std::vector<UINT>{SC_MOVE, SC_CLOSE, 0, 0x10}), ids);
    char text[64];
    GetMenuStringA(menu, SC_MOVE, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("移動(&M)", text);
    // Positions count from 0: move, close, separator, then the appended item.
    GetMenuStringA(menu, 3, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("バージョン情報 Tessaro(&A)...", text);
    EXPECT_EQ(menu, GetSystemMenu(d, FALSE));

    clearLog();
    userChooseSystemMenuItem(d, 0x10);
    userChooseSystemMenuItem(d, 0x77);  // not in the menu: nothing
    userChooseSystemMenuItem(d, SC_CLOSE);
    std::vector<WPARAM> commandsSent;
    for (const Message& m : messagesOf(WM_SYSCOMMAND))
        commandsSent.push_back(m.wParam);
    // Only the two items that are in the menu reached the procedure, in order.
    EXPECT_EQ((std::vector<WPARAM>{0x10, SC_CLOSE}), commandsSent);
    EXPECT_EQ((Commands{{IDCANCEL, BN_CLICKED}}), commands());  // Close kept its meaning

    // TRUE resets the menu and returns null. The next FALSE call gives a fresh default menu of two
    // items, without the appended ones.
    EXPECT_EQ(nullptr, GetSystemMenu(d, TRUE));
    EXPECT_EQ(2, GetMenuItemCount(GetSystemMenu(d, FALSE)));
    HWND noMenu = create({}, 50, 50, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    // Without WS_SYSMENU there is no system menu.
    EXPECT_EQ(nullptr, GetSystemMenu(noMenu, FALSE));
}

// Without a hook a failed toolkit assertion is one line on standard error and the program goes
// on; the toolkit's own handler would stop the operator with a dialog.
TEST(ToolkitAssertion, GoesToStandardErrorAndTheProgramGoesOn) {
    // The hook the tests normally use is set aside so the default path runs. It is put back
    // straight after the capture, before any expectation.
    ToolkitAssertHook tests = userSetToolkitAssertHook(nullptr);
    testing::internal::CaptureStderr();
    wxFAIL_MSG("a failure of the test's own");
    const std::string err = testing::internal::GetCapturedStderr();
    userSetToolkitAssertHook(tests);
    // Position 0 means the prefix begins the output.
    EXPECT_EQ(0u, err.find("toolkit assertion failed: ")) << err;
    // The line names the source file where the assertion was raised.
    EXPECT_NE(std::string::npos, err.find("DialogManagerTest.cpp")) << err;
    EXPECT_NE(std::string::npos, err.find("a failure of the test's own\n")) << err;
    // One newline in all means a single line.
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << err;
}

// The system menu as the operator uses it: Alt+Space or a right click on the background opens
// the toolkit's own pop-up, real keys choose; the chosen item arrives as its command (the
// system's ids lie beyond the toolkit's own range), a greyed item is passed over, and Esc
// chooses nothing.
TEST_F(WindowTest, RealSystemMenuSendsTheChosenItemsCommand) {
    HWND d = create(editAndButtons());
    HMENU menu = GetSystemMenu(d, FALSE);
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    // A greyed item sits between the separator and the new last item, for the case that steps over
    // it.
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 0x20, "灰色");
    AppendMenuA(menu, MF_STRING, 0x10, "バージョン情報(&A)...");
    // proc logs WM_SYSCOMMAND before this handler answers it, so the cases can still read what was
    // chosen.
    m_handler = [](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_SYSCOMMAND)
            return 0;  // recorded only: a real move or close would outlive the case
        return std::nullopt;
    };
    enum class Open { AltSpace, RightClick };
    // The menu order is move, close, separator, greyed 0x20, then 0x10. Up from nothing selects
    // the last item and Down the first. Two Ups skip the greyed item and the separator and land on
    // close.
    struct Case {
        const char* name;
        Open open;
        std::vector<UINT> keys;
        std::vector<WPARAM> want;
    } cases[] = {
        {"last item", Open::AltSpace, {VK_UP, VK_RETURN}, {0x10}},
        {"first item", Open::AltSpace, {VK_DOWN, VK_RETURN}, {SC_MOVE}},
        {"over the greyed item and the separator",
         Open::AltSpace,
         {VK_UP, VK_UP, VK_RETURN},
         {SC_CLOSE}},
        {"Esc", Open::AltSpace, {VK_ESCAPE}, {}},
        {"by its letter", Open::RightClick, {'C'}, {SC_CLOSE}},
        {"Esc after a right click", Open::RightClick, {VK_ESCAPE}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        int opened = 0;
        // The hook runs once the pop-up is open, inside the menu's own loop, and sends the case's
        // keys there.
        userSetPopupMenuHook([&] {
            ++opened;
            for (UINT key : c.keys)
                EXPECT_TRUE(userRealKey(key));
        });
        if (c.open == Open::AltSpace)
            ASSERT_TRUE(userRealKey(VK_SPACE, RealModifier::Alt));
        else
            ASSERT_TRUE(userRealClick(d, 250, 150, RealButton::Right));
        // The menu's own loop runs within; once it has opened, it has also closed here.
        for (int i = 0; i < 500 && opened == 0; ++i) {
            // The loop polls for up to 500 rounds of 10 ms, about five seconds, until the hook has
            // run.
            userProcessPending();
            wxMilliSleep(10);
        }
        userProcessPending();
        // The hook captures opened by reference and opened ends with this iteration, so the hook
        // is removed before the next case.
        userSetPopupMenuHook(nullptr);
        // Each case opens exactly one pop-up.
        EXPECT_EQ(1, opened);
        std::vector<WPARAM> sent;
        for (const Message& m : messagesOf(WM_SYSCOMMAND))
            sent.push_back(m.wParam);
        EXPECT_EQ(c.want, sent);
    }
}

TEST_F(WindowTest, ModalDialogReturnsWhatEndDialogGave) {
    // The template has no WS_VISIBLE; DialogBoxIndirectParamA must show the dialog itself, and the
    // hook below checks that it is visible by then.
    const DialogTemplate& t =
        makeTemplate(editAndButtons(), 120, 60, WS_POPUP | WS_CAPTION | WS_SYSMENU, 9);
    m_handler = [](HWND wnd, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && LOWORD(w) == IDCANCEL) {
            // The Esc press arrives as this IDCANCEL command and ends the loop with 1234.
            EndDialog(wnd, 1234);
            return 0;
        }
        return std::nullopt;
    };
    HWND seen = nullptr;
    bool visible = false;
    // The hook is called with the modal dialog; the key is posted so that it is pressed from
    // within the running loop.
    userSetModalDialogHook([&](HWND dlg) {
        seen = dlg;
        visible = IsWindowVisible(dlg);
        // Driven from the loop, as the operator would: Esc after the loop has started.
        userPost([dlg] { userPressKey(dlg, VK_ESCAPE); });
    });
    // The loop returns the value given to EndDialog.
    EXPECT_EQ(1234, DialogBoxIndirectParamA(nullptr, &t, nullptr, proc, 0));
    EXPECT_TRUE(visible);
    EXPECT_FALSE(IsWindow(seen));  // destroyed before it returned
    // A null template gives -1.
    EXPECT_EQ(-1, DialogBoxIndirectParamA(nullptr, nullptr, nullptr, proc, 0));
}

// A modal window over a dialog gives the keyboard back as it closes: the control that had the
// focus has it again, and a real Up key steps it through its up-down (with the pointer off
// every window, keys go where the focus is).
TEST_F(WindowTest, ModalWindowsGiveTheFocusBackAsTheyClose) {
    // The up-down takes the control before it, edit 10, as its buddy, writes its value there as
    // text and answers the arrow keys.
    constexpr DWORD Spin = UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS;
    HWND owner = create({item(12, WC_EDITA, "", 5, 5, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                         item(10, WC_EDITA, "5", 5, 30, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE),
                         item(11, UPDOWN_CLASSA, "", 45, 30, 10, 15, Spin)});
    // MAKELPARAM puts the upper limit 100 in the low word and the lower limit 0 in the high word,
    // so Up from 5 gives 6.
    SendMessageA(GetDlgItem(owner, 11), UDM_SETRANGE, 0, MAKELPARAM(100, 0));
    HWND edit = GetDlgItem(owner, 10);
    const DialogTemplate& box =
        makeTemplate({item(IDOK, WC_BUTTONA, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON)}, 80, 40,
                     WS_POPUP | WS_CAPTION | WS_SYSMENU, 9);
    m_handler = [](HWND wnd, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        // Only a window without control 10, the modal dialog box, is ended, with the command id as
        // its result; the owner keeps running.
        if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) && wnd != nullptr &&
            GetDlgItem(wnd, 10) == nullptr) {
            EndDialog(wnd, LOWORD(w));
            return 0;
        }
        return std::nullopt;
    };
    struct Case {
        const char* name;
        std::function<void()> run;  // opens a modal window that a real Enter closes
    } cases[] = {
        {"dialog box", [&] { DialogBoxIndirectParamA(nullptr, &box, owner, proc, 0); }},
        {"message box",
         [&] { MessageBoxA(owner, "テキスト", "Tessaro", MB_OK | MB_ICONINFORMATION); }},
    };
    ASSERT_TRUE(userRealMove(nullptr, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from 5 with the edit focused, because the previous case left 6.
        SetDlgItemInt(owner, 10, 5, TRUE);
        SetFocus(edit);
        userProcessPending();
        ASSERT_EQ(edit, GetFocus());
        // The Enter is posted so the real key is pressed once the modal loop runs; it closes the
        // box through its OK.
        userPost([] { userRealKey(VK_RETURN); });  // from within the modal loop
        c.run();
        userProcessPending();
        EXPECT_EQ(edit, GetFocus());
        EXPECT_TRUE(userRealKey(VK_UP));
        // The loop waits up to 300 rounds of 10 ms for the real key to step the value.
        for (int i = 0; i < 300 && GetDlgItemInt(owner, 10, nullptr, TRUE) == 5; ++i) {
            userProcessPending();
            wxMilliSleep(10);
        }
        EXPECT_EQ(6u, GetDlgItemInt(owner, 10, nullptr, TRUE));
    }
}

TEST_F(WindowTest, EndDialogInInitDialogNeverShowsTheDialog) {
    const DialogTemplate& t =
        makeTemplate(editAndButtons(), 120, 60, WS_POPUP | WS_CAPTION | WS_VISIBLE, 9);
    m_handler = [](HWND wnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITDIALOG) {
            EndDialog(wnd, IDCANCEL);
            return TRUE;
        }
        return std::nullopt;
    };
    int hookCalls = 0;
    userSetModalDialogHook([&](HWND) { ++hookCalls; });
    EXPECT_EQ(IDCANCEL, DialogBoxIndirectParamA(nullptr, &t, nullptr, proc, 0));
    // The modal hook never ran and no WM_PAINT was logged, so the dialog ended before it was
    // shown.
    EXPECT_EQ(0, hookCalls);
    EXPECT_TRUE(messagesOf(WM_PAINT).empty());
}

TEST_F(WindowTest, NestedModalDialogAndMessageBoxRunInsideTheOuterLoop) {
    const DialogTemplate& outer =
        makeTemplate(editAndButtons(), 150, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU, 9);
    const DialogTemplate& inner =
        makeTemplate({item(IDOK, WC_BUTTONA, "OK", 5, 5, 50, 14, BS_DEFPUSHBUTTON)}, 80, 40,
                     WS_POPUP | WS_CAPTION | WS_SYSMENU, 8);
    std::vector<std::string> boxes;
    INT_PTR innerResult = 0;
    int boxResult = 0;
    // One handler serves both dialogs: button 1008 exists only in the outer one, and the Enter
    // posted to the inner one gives IDOK.
    m_handler = [&](HWND wnd, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_COMMAND)
            return std::nullopt;
        if (LOWORD(w) == 1008) {  // "save": a nested dialog, then a message box
            // This runs a nested modal loop inside the outer procedure, with the outer dialog as
            // owner; the call returns here once the inner dialog ends.
            innerResult = DialogBoxIndirectParamA(nullptr, &inner, wnd, proc, 0);
            // The hook is set after the inner dialog returns, so it answers the message box below
            // without showing it.
            userHookNextMessageBox([&](const char* text, const char* caption, UINT type) {
                boxes.push_back(std::string(caption) + "|" + text);
                EXPECT_EQ(MB_ICONEXCLAMATION | MB_OK, type);
                return IDOK;
            });
            boxResult =
                MessageBoxA(wnd, "整数を入力してください。", "Tessaro", MB_ICONEXCLAMATION | MB_OK);
            EndDialog(wnd, 7);
            return 0;
        }
        if (LOWORD(w) == IDOK) {
            EndDialog(wnd, 99);
            return 0;
        }
        return std::nullopt;
    };
    HWND outerWnd = nullptr;
    bool ownerDisabled = false;
    // The hook is called once per modal dialog, first for the outer one and then for the inner
    // one.
    userSetModalDialogHook([&](HWND dlg) {
        if (!outerWnd) {
            outerWnd = dlg;
            // Clicking save from within the outer loop starts the nested dialog.
            userPost([dlg] { SendMessageA(GetDlgItem(dlg, 1008), BM_CLICK, 0, 0); });
        } else {
            // While the inner dialog runs, its owner must be disabled and be its parent, and the
            // inner dialog must be the default owner.
            ownerDisabled = !IsWindowEnabled(outerWnd);
            EXPECT_EQ(outerWnd, GetParent(dlg));
            EXPECT_EQ(dlg, userDefaultOwner());
            userPost([dlg] { userPressKey(dlg, VK_RETURN); });
        }
    });
    // The outer dialog returns 7 only after the inner dialog has returned 99 and the box IDOK.
    EXPECT_EQ(7, DialogBoxIndirectParamA(nullptr, &outer, nullptr, proc, 0));
    EXPECT_EQ(99, innerResult);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_EQ(IDOK, boxResult);
    EXPECT_EQ((std::vector<std::string>{"Tessaro|整数を入力してください。"}), boxes);
}

// A box asked for on another thread shows nothing and gives 0; the answer waiting for the next
// box on the user-interface thread stays for that box.
TEST_F(WindowTest, MessageBoxOffTheUiThreadLeavesTheHookForTheNextBox) {
    std::vector<std::string> answered;
    // The hook answers the next box on the user-interface thread with IDYES.
    userHookNextMessageBox([&](const char* text, const char*, UINT) {
        answered.push_back(text);
        return IDYES;
    });
    int offThread = -1;
    // The thread is joined at once, so offThread is read only after it has finished.
    std::thread([&] {
        offThread = MessageBoxA(nullptr, "other thread", "Tessaro", MB_YESNO);
    }).join();
    EXPECT_EQ(0, offThread);
    if (offThread == 0) {  // otherwise the next box would wait for the operator
        EXPECT_EQ(IDYES, MessageBoxA(nullptr, "user-interface thread", "Tessaro", MB_YESNO));
    }
    // Only the box on the user-interface thread went through the hook.
    EXPECT_EQ(std::vector<std::string>{"user-interface thread"}, answered);
}

TEST_F(WindowTest, MessageBoxWritesOneLineToStandardError) {
    testing::internal::CaptureStderr();
    // The hook answers, so no box is shown, yet the caption, a colon, a space and the text still
    // go to standard error.
    userHookNextMessageBox([](const char*, const char*, UINT) { return IDOK; });
    MessageBoxA(nullptr, "Device Initialize error.(-3)", "Tessaro", MB_ICONHAND | MB_OK);
    EXPECT_EQ("Tessaro: Device Initialize error.(-3)\n", testing::internal::GetCapturedStderr());
}

namespace {

struct SignColours {
    int red = 0;     // the stop sign
    int yellow = 0;  // the warning sign
    int blue = 0;    // the information and question signs
};

// Counts the strongly coloured pixels of the open modal box as the screen shows it.
SignColours boxColours() {
    for (int i = 0; i < 8; ++i) {  // the frame clock paints a little after the events
        userProcessPending();
        wxMilliSleep(15);
    }
    SignColours seen;
    // The open box is found as the top-level window of the focused window; if there is none, every
    // count stays 0.
    wxWindow* box = wxGetTopLevelParent(wxWindow::FindFocus());
    GdkWindow* window = box ? gtk_widget_get_window(box->GetHandle()) : nullptr;
    if (!window)
        return seen;
    // This captures the whole box window; if the capture fails the counts also stay 0.
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    if (!shot)
        return seen;
    // Rows may be padded, so a pixel's offset is y times the row stride plus x times the 3 or 4
    // channels; the first three bytes are R, G and B.
    const int channels = gdk_pixbuf_get_n_channels(shot), stride = gdk_pixbuf_get_rowstride(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < gdk_pixbuf_get_height(shot); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(shot); ++x) {
            const guchar* p = pixels + y * stride + x * channels;
            const int r = p[0], g = p[1], b = p[2];
            // The three tests exclude one another: red needs G<90 against yellow's G>160, red B<90
            // against blue's B>150, and yellow R>200 against blue's R<60. So a pixel adds to at
            // most one count.
            seen.red += r > 170 && g < 90 && b < 90;
            seen.yellow += r > 200 && g > 160 && b < 110;
            seen.blue += b > 150 && r < 60 && g < 140;
        }
    // The captured pixbuf is released here.
    g_object_unref(shot);
    return seen;
}

}  // namespace

// A message box shows the platform's icon of its type (none without one), and Enter gives
// its OK.
TEST_F(WindowTest, MessageBoxShowsTheIconOfItsType) {
    HWND owner = create(editAndButtons());
    struct Case {
        UINT type;
        bool red, yellow, blue;
    } cases[] = {
        {MB_OK | MB_ICONHAND, true, false, false},
        {MB_OK | MB_ICONWARNING, false, true, false},
        {MB_OK | MB_ICONINFORMATION, false, false, true},
        {MB_OK | MB_ICONQUESTION, false, false, true},
        {MB_OK, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SignColours seen;
        // The posted lambda runs inside the message box's loop. It counts the colours while the
        // box is shown, then a real Enter gives the box's OK.
        userPost([&] {
            seen = boxColours();
            EXPECT_TRUE(userRealKey(VK_RETURN));
        });
        EXPECT_EQ(IDOK, MessageBoxA(owner, "整数を入力してください。", "Tessaro", c.type));
        // A sign is a few hundred pixels of its colour; edges of other signs a handful.
        EXPECT_EQ(c.red, seen.red > 100) << seen.red;
        EXPECT_EQ(c.yellow, seen.yellow > 100) << seen.yellow;
        EXPECT_EQ(c.blue, seen.blue > 100) << seen.blue;
    }
}

TEST_F(WindowTest, DestroyTellsTheDialogBeforeItsControlsAndStaleHandlesAreRefused) {
    std::vector<std::string> order;
    HWND d = create(editAndButtons());
    HWND edit = GetDlgItem(d, 10);
    // The handler sees only messages to the dialog procedure, so the single entry comes from the
    // dialog's own WM_DESTROY.
    m_handler = [&](HWND wnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_DESTROY) {
            // The controls are still there when the dialog hears of it.
            order.push_back(IsWindow(edit) ? "dialog, controls alive" : "dialog, controls gone");
        }
        return std::nullopt;
    };
    ASSERT_TRUE(DestroyWindow(d));
    EXPECT_EQ((std::vector<std::string>{"dialog, controls alive"}), order);
    EXPECT_FALSE(IsWindow(d));
    EXPECT_FALSE(IsWindow(edit));
    // Every call refuses the stale handles without touching the freed windows.
    char buf[8] = "x";
    EXPECT_EQ(0, SendMessageA(edit, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf)));
    EXPECT_FALSE(SetWindowTextA(edit, "1"));
    EXPECT_EQ(nullptr, GetDlgItem(d, 10));
    EXPECT_FALSE(ShowWindow(d, SW_SHOW));
    EXPECT_FALSE(DestroyWindow(d));
    EXPECT_FALSE(PostMessageA(d, WM_CLOSE, 0, 0));
    EXPECT_FALSE(InvalidateRect(d, nullptr, TRUE));
    // A null window is refused here as well.
    EXPECT_FALSE(InvalidateRect(nullptr, nullptr, TRUE));
    RECT r;
    EXPECT_FALSE(GetClientRect(edit, &r));
    // A handle value that was never issued is not a window.
    EXPECT_FALSE(IsWindow(reinterpret_cast<HWND>(uintptr_t(0xDEADBEE0))));
    // Pending work from the destruction runs before TearDown.
    userProcessPending();
}

// A dialog placed inside a control has no frame of its own to minimise or restore: those
// commands only show it. (Minimising a top-level frame needs a window manager.)
TEST_F(WindowTest, DialogInsideAControlIsShownByMinimiseAndRestore) {
    // Group box 20 becomes the parent of the child dialog.
    HWND top = create({item(20, WC_BUTTONA, "枠", 5, 5, 100, 60, BS_GROUPBOX)});
    const DialogTemplate& inner =
        makeTemplate({item(IDOK, WC_BUTTONA, "OK", 5, 5, 40, 14)}, 60, 30, WS_CHILD, 9);
    // The child dialog is made directly, not through create(), so it is not in m_dialogs and the
    // test destroys it at the end.
    HWND child = CreateDialogIndirectParamA(nullptr, &inner, GetDlgItem(top, 20), proc, 0);
    ASSERT_NE(nullptr, child);
    struct Case {
        int cmd;
        bool visible;
    } cases[] = {{SW_MINIMIZE, true},
                 {SW_HIDE, false},
                 {SW_RESTORE, true},
                 {SW_HIDE, false},
                 {SW_SHOWMINIMIZED, true}};
    // Minimise, show-minimised and restore all just show the child and never make it iconic; hide
    // hides it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cmd);
        ShowWindow(child, c.cmd);
        userProcessPending();
        EXPECT_FALSE(IsIconic(child));
        EXPECT_EQ(c.visible, bool(IsWindowVisible(child)));
    }
    DestroyWindow(child);
}

TEST_F(WindowTest, InitDialogComesAfterTheControlsAndHiddenControlsStayHidden) {
    bool controlsThere = false;
    HWND focusCandidate = nullptr;
    m_handler = [&](HWND wnd, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (msg == WM_INITDIALOG) {
            // At WM_INITDIALOG every control exists, but the dialog is not yet visible in spite of
            // WS_VISIBLE.
            controlsThere = GetDlgItem(wnd, 10) && GetDlgItem(wnd, 1015) && !IsWindowVisible(wnd);
            // wParam is the control proposed for the focus.
            focusCandidate = reinterpret_cast<HWND>(w);
            // lParam is the value passed to CreateDialogIndirectParamA, 77.
            EXPECT_EQ(77, l);
        }
        return std::nullopt;
    };
    // 1015 is a tab stop but built without item(), so it has no WS_VISIBLE, and the proposed focus
    // passes over it to edit 10.
    std::vector<DialogItemTemplate> items = {
        {1015, WC_BUTTONA, "隠れた", 5, 5, 75, 11, BS_AUTOCHECKBOX | WS_TABSTOP, 0,
         0},  // no WS_VISIBLE
        item(10, WC_EDITA, "", 5, 25, 40, 15, WS_TABSTOP, WS_EX_CLIENTEDGE)};
    HWND d = CreateDialogIndirectParamA(
        nullptr, &makeTemplate(items, 100, 60, WS_POPUP | WS_CAPTION | WS_VISIBLE, 9), nullptr,
        proc, 77);
    userProcessPending();
    EXPECT_TRUE(controlsThere);
    EXPECT_EQ(GetDlgItem(d, 10), focusCandidate);  // the first visible tab stop
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 1015)));
    // ShowWindow returns the previous visibility: TRUE when hiding the visible edit, FALSE when
    // showing it again.
    EXPECT_TRUE(ShowWindow(GetDlgItem(d, 10), SW_HIDE));
    EXPECT_FALSE(ShowWindow(GetDlgItem(d, 10), SW_SHOWNORMAL));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 10)));
    char cls[16];
    GetClassNameA(d, cls, sizeof cls);
    // A dialog reports the platform's dialog class name.
    EXPECT_STREQ("#32770", cls);
    DestroyWindow(d);
}

TEST_F(WindowTest, PostedMessagesArriveOnTheLoop) {
    HWND d = create(editAndButtons());
    clearLog();
    EXPECT_TRUE(PostMessageA(d, WM_USER + 5, 1, 2));
    // Posting only queues the message; it is logged once the loop runs.
    EXPECT_TRUE(messagesOf(WM_USER + 5).empty());
    userProcessPending();
    ASSERT_EQ(1u, messagesOf(WM_USER + 5).size());
}

TEST(UserResourcesTest, StringsIconsAndBitmapsByIdentifier) {
    userRegisterString(101, "バージョン情報 Tessaro(&A)...");
    char buf[64];
    // The return is the byte length of the stored text, without the terminator.
    EXPECT_EQ(int(std::strlen("バージョン情報 Tessaro(&A)...")),
              LoadStringA(nullptr, 101, buf, sizeof buf));
    EXPECT_STREQ("バージョン情報 Tessaro(&A)...", buf);
    EXPECT_EQ(4, LoadStringA(nullptr, 101, buf, 5));  // cut to size - 1
    EXPECT_EQ(0, LoadStringA(nullptr, 999, buf, sizeof buf));
    // An unknown id returns 0 and leaves an empty string.
    EXPECT_STREQ("", buf);

    // Three sizes of one icon, each a different colour, are registered out of size order.
    std::vector<uint32_t> small(16 * 16, 0xFF0000FFu), big(32 * 32, 0xFFFF0000u),
        huge(48 * 48, 0xFF00FF00u);
    userRegisterIcon(128, 16, 16, small.data());
    userRegisterIcon(128, 48, 48, huge.data());
    userRegisterIcon(128, 32, 32, big.data());
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(128));
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(icon, LoadIconA(nullptr, MAKEINTRESOURCEA(128)));  // shared
    int w = 0, h = 0;
    // A null pixel pointer asks only for the size. The 32 by 32 image is chosen over 16 and 48,
    // whatever the registration order.
    ASSERT_TRUE(gdiGetIconPixels(icon, &w, &h, nullptr));
    EXPECT_EQ(32, w);  // the standard icon size
    // Nothing is registered as 129 yet, so there is no icon.
    EXPECT_EQ(nullptr, LoadIconA(nullptr, MAKEINTRESOURCEA(129)));

    std::vector<uint32_t> logo(5 * 3, 0x123456u);
    userRegisterBitmap(129, 5, 3, logo.data());
    HBITMAP bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(129));
    BITMAP bm{};
    ASSERT_TRUE(GetObjectA(bitmap, sizeof bm, &bm));
    EXPECT_EQ(5, bm.bmWidth);
    EXPECT_EQ(3, bm.bmHeight);
    // The loaded bitmap is the caller's to delete.
    DeleteObject(bitmap);
}

TEST_F(WindowTest, SetIconReturnsThePreviousIcon) {
    std::vector<uint32_t> pixels(32 * 32, 0xFF808080u);
    userRegisterIcon(300, 32, 32, pixels.data());
    HICON icon = LoadIconA(nullptr, MAKEINTRESOURCEA(300));
    HWND d = create(editAndButtons());
    // The first set of each size returns 0 because there is no previous icon; big and small are
    // kept apart.
    EXPECT_EQ(0, SendMessageA(d, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon)));
    EXPECT_EQ(0, SendMessageA(d, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
    // Setting null returns the previous big icon.
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageA(d, WM_SETICON, ICON_BIG, 0));
    // The small icon set above is still there.
    EXPECT_EQ(reinterpret_cast<LRESULT>(icon), SendMessageA(d, WM_GETICON, ICON_SMALL, 0));
}

TEST(UserCursorTest, WaitCursorComesAndGoes) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);
    ASSERT_NE(arrow, wait);
    SetCursor(arrow);
    // SetCursor returns the previous cursor. The wait cursor makes the toolkit report busy until
    // the arrow comes back.
    EXPECT_EQ(arrow, SetCursor(wait));
    EXPECT_TRUE(wxIsBusy());
    EXPECT_EQ(wait, SetCursor(arrow));
    EXPECT_FALSE(wxIsBusy());
}
