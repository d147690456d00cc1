// The standard controls' messages and the notifications their parent hears.
#include "DialogFixture.h"

#include <algorithm>

#include <wx/window.h>

#include <gtk/gtk.h>

#include "NativeWindow.h"

using Commands = std::vector<std::pair<int, int>>;

// The test expects exactly four EN_CHANGE entries for four operations: SetWindowTextA,
// SetDlgItemInt and a raw WM_SETTEXT each notify, and the typed "42" counts as a single change.
TEST_F(WindowTest, EditSendsChangeForEveryChangeOfItsText) {
    HWND d = create({item(10, WC_EDITA, "", 10, 10, 40, 15, ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP,
                          WS_EX_CLIENTEDGE)});
    HWND edit = GetDlgItem(d, 10);
    // Creation already logs messages, so clearing here leaves commands() with only what the four
    // changes below produce.
    clearLog();
    SetWindowTextA(edit, "5");
    // UINT(-3) with bSigned TRUE is read back as the signed value -3, so the edit gets the text
    // "-3" rather than 4294967293.
    SetDlgItemInt(d, 10, UINT(-3), TRUE);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("7"));
    userTypeText(edit, "42");
    EXPECT_EQ((Commands{{10, EN_CHANGE}, {10, EN_CHANGE}, {10, EN_CHANGE}, {10, EN_CHANGE}}),
              commands());
    char text[8] = {};
    // GetWindowTextA returns the length without the terminator, 2 for "42"; the 8-byte buffer
    // leaves room for the terminator.
    EXPECT_EQ(2, GetWindowTextA(edit, text, sizeof text));
    EXPECT_STREQ("42", text);
    // The text seen inside the notification is already the new one.
    std::string seen;
    // The fixture's dialog procedure consults the handler for every message. Returning nullopt
    // leaves each one, the notification included, to DefDlgProcA, so the handler only observes.
    m_handler = [&](HWND, UINT msg, WPARAM w, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_COMMAND && HIWORD(w) == EN_CHANGE) {
            char buf[16];
            // This reads the text during the notification itself; the 16-byte buffer fits ten
            // digits and the terminator.
            GetDlgItemTextA(d, 10, buf, sizeof buf);
            seen = buf;
        }
        return std::nullopt;
    };
    // 4000000000 is above INT_MAX. With bSigned FALSE it is written as unsigned digits, where a
    // signed reading would have given -294967296 (4000000000 - 4294967296).
    SetDlgItemInt(d, 10, 4000000000u, FALSE);
    EXPECT_EQ("4000000000", seen);
}

TEST_F(WindowTest, ReadOnlyEditIgnoresTypingButTakesProgrammaticText) {
    HWND d = create(
        {item(1054, WC_EDITA, "1000", 10, 10, 40, 15, ES_RIGHT | ES_READONLY, WS_EX_CLIENTEDGE)});
    HWND edit = GetDlgItem(d, 1054);
    // The read-only edit must drop the typed character and keep the template's "1000".
    userTypeText(edit, "5");
    EXPECT_EQ(1000u, GetDlgItemInt(d, 1054, nullptr, TRUE));
    // SetDlgItemInt is not operator input, so ES_READONLY does not stop it.
    SetDlgItemInt(d, 1054, 20000, TRUE);
    EXPECT_EQ(20000u, GetDlgItemInt(d, 1054, nullptr, TRUE));
}

TEST_F(WindowTest, GetDlgItemIntReadsDecimalsAndRefusesTheRest) {
    HWND d = create({item(10, WC_EDITA, "", 10, 10, 60, 15, 0, WS_EX_CLIENTEDGE)});
    // Each case gives the text, whether it is read as signed, the expected success flag and the
    // expected value; a refused text must give 0.
    struct Case {
        const char* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    } cases[] = {
        {"12", TRUE, TRUE, 12},
        {"  -3 ", TRUE, TRUE, UINT(-3)},
        {"-3", FALSE, FALSE, 0},
        {"+7", TRUE, TRUE, 7},
        {"", TRUE, FALSE, 0},
        {"   ", TRUE, FALSE, 0},
        {"12a", TRUE, FALSE, 0},
        {"a12", TRUE, FALSE, 0},
        {"1 2", TRUE, FALSE, 0},
        {"2147483647", TRUE, TRUE, 2147483647u},
        {"2147483648", TRUE, FALSE, 0},
        {"-2147483648", TRUE, TRUE, 0x80000000u},
        {"-2147483649", TRUE, FALSE, 0},
        {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},
        {"99999999999999999999", FALSE, FALSE, 0},
        {"-", TRUE, FALSE, 0},
    };
    // The table pins the accepted forms. Spaces around the number and a leading sign are allowed,
    // but the minus only when signed, and anything else inside is refused. The signed range is
    // -2147483648 to 2147483647, returned as its UINT bit pattern (-3 as 4294967293, -2147483648
    // as 0x80000000). The unsigned range is 0 to 4294967295, so one past either end fails.
    for (const Case& c : cases) {
        SetDlgItemTextA(d, 10, c.text);
        // 2 is neither TRUE nor FALSE, so each case proves that GetDlgItemInt wrote the flag.
        BOOL ok = 2;
        EXPECT_EQ(c.value, GetDlgItemInt(d, 10, &ok, c.isSigned)) << '"' << c.text << '"';
        EXPECT_EQ(c.ok, ok) << '"' << c.text << '"' << (c.isSigned ? " signed" : " unsigned");
    }
    // An unknown control id gives 0; with a null flag pointer there is nothing else to report.
    EXPECT_EQ(0u, GetDlgItemInt(d, 99, nullptr, TRUE));  // no such control
}

TEST_F(WindowTest, ButtonsClickAsThePlatformDoes) {
    HWND d = create({
        item(1, WC_BUTTONA, "押す", 5, 5, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
        item(2, WC_BUTTONA, "自動", 5, 25, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
        item(3, WC_BUTTONA, "手動", 5, 40, 60, 10, BS_CHECKBOX | WS_TABSTOP),
        item(4, WC_BUTTONA, "開始", 70, 5, 74, 46, BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP,
             WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE),
    });
    // Clearing the creation log makes the four clicks the only commands.
    clearLog();
    for (int id : {1, 2, 3, 4})
        SendMessageA(GetDlgItem(d, id), BM_CLICK, 0, 0);
    // BM_CLICK notifies for every style, the manual check box too, although its state does not
    // change.
    EXPECT_EQ((Commands{{1, BN_CLICKED}, {2, BN_CLICKED}, {3, BN_CLICKED}, {4, BN_CLICKED}}),
              commands());
    // The automatic check box went from unchecked to checked on its click.
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 2));
    EXPECT_EQ(BST_UNCHECKED,
              IsDlgButtonChecked(d, 3));               // a manual check box is the program's to set
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 4));  // push-like: pressed while checked
    // A second click on the push-like automatic box unchecks it again.
    SendMessageA(GetDlgItem(d, 4), BM_CLICK, 0, 0);
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, 4));
    // A check set by the program notifies nothing; a disabled button takes no click.
    clearLog();
    CheckDlgButton(d, 3, BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 3));
    EnableWindow(GetDlgItem(d, 1), FALSE);
    SendMessageA(GetDlgItem(d, 1), BM_CLICK, 0, 0);
    // The log was cleared before CheckDlgButton, so this empty result covers both the programmatic
    // check and the click on the disabled button.
    EXPECT_TRUE(commands().empty());
    // Space on a focused push-like button clicks it like the mouse.
    userPressKey(GetDlgItem(d, 4), VK_SPACE);
    // Box 4 was left unchecked by the second click above, so the space press checks it. Nothing
    // was logged since the last clear, so this is the only command.
    EXPECT_EQ((Commands{{4, BN_CLICKED}}), commands());
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 4));
}

// A flat push button still shows where it is: a thin dark frame around a light face.
TEST_F(WindowTest, FlatButtonHasAFrameAroundAFlatFace) {
    // The button is laid out in dialog units; its pixel rectangle is read back from the placement
    // below.
    HWND d =
        create({item(2, WC_BUTTONA, "終了", 10, 10, 46, 24, BS_PUSHBUTTON | BS_FLAT | WS_TABSTOP)});
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(GetDlgItem(d, 2), &wp));
    // These coordinates are used as the dialog's pixel positions for userReadScreenPixel.
    const RECT r = wp.rcNormalPosition;
    // Pending painting finishes before any pixel is read.
    userProcessPending();
    // A failed read is reported and yields 0, which then fails the light checks.
    auto shown = [&](int x, int y) {
        uint32_t rgb = 0;
        EXPECT_TRUE(userReadScreenPixel(d, x, y, &rgb));
        return rgb;
    };
    // These lambdas work on the channels of 0x00RRGGBB: darkest takes the smallest and lightest
    // the largest, so 0xD0E0F0 gives 0xD0 and 0xF0.
    auto darkest = [](uint32_t rgb) {
        return std::min({rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF});
    };
    auto lightest = [](uint32_t rgb) {
        return std::max({rgb >> 16 & 0xFF, rgb >> 8 & 0xFF, rgb & 0xFF});
    };
    const int midX = (r.left + r.right) / 2, midY = (r.top + r.bottom) / 2;
    // The points are the midpoints of the left and right columns and points three pixels in from
    // the left on the top and bottom rows, clear of the corners. A frame pixel must have no
    // channel above 0xA0.
    for (POINT edge : {POINT{r.left, midY}, POINT{r.right - 1, midY}, POINT{r.left + 3, r.top},
                       POINT{r.left + 3, r.bottom - 1}})
        EXPECT_LE(lightest(shown(edge.x, edge.y)), 0xA0u) << "frame at " << edge.x << "," << edge.y;
    // Three pixels in from the top-left corner lies inside the frame, so the face there must have
    // every channel at 0xD0 or more.
    EXPECT_GE(darkest(shown(r.left + 3, r.top + 3)), 0xD0u) << "face";
    // Two pixels above the button the dialog's own background must be light too, which shows the
    // dark pixels belong to the button's frame.
    EXPECT_GE(darkest(shown(midX, r.top - 2)), 0xD0u) << "the dialog just above";
}

TEST_F(WindowTest, AutomaticRadiosClearTheirGroupOnly) {
    // WS_GROUP starts a group at the group box, at 1039 and at 1041, so the radios fall into two
    // groups: 1039 with 1040, and 1041 with 1042.
    HWND d = create({
        item(1031, WC_BUTTONA, "方式", 5, 5, 125, 51, BS_GROUPBOX | WS_GROUP),
        item(1039, WC_BUTTONA, "DFS", 10, 20, 49, 24,
             BS_AUTORADIOBUTTON | BS_PUSHLIKE | WS_GROUP | WS_TABSTOP),
        item(1040, WC_BUTTONA, "MTF", 66, 20, 49, 24, BS_AUTORADIOBUTTON | BS_PUSHLIKE),
        item(1041, WC_BUTTONA, "他A", 10, 60, 49, 10, BS_AUTORADIOBUTTON | WS_GROUP),
        item(1042, WC_BUTTONA, "他B", 66, 60, 49, 10, BS_AUTORADIOBUTTON),
    });
    // Nothing selected at first, as the platform allows.
    for (int id : {1039, 1040, 1041, 1042})
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, id));
    // The programmatic check gives the second group a selected member before the first group is
    // clicked.
    CheckDlgButton(d, 1041, BST_CHECKED);
    SendMessageA(GetDlgItem(d, 1039), BM_CLICK, 0, 0);
    // Clicking 1040 clears 1039, checked by the click just before, because both are in one group.
    SendMessageA(GetDlgItem(d, 1040), BM_CLICK, 0, 0);
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, 1039));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 1040));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 1041));  // another group
    // 1042 clears 1041 in its own group and leaves 1040 as it was.
    SendMessageA(GetDlgItem(d, 1042), BM_CLICK, 0, 0);
    EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(d, 1041));
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 1040));
    // BM_SETCHECK leaves the group alone (the program keeps it consistent itself).
    SendMessageA(GetDlgItem(d, 1039), BM_SETCHECK, BST_CHECKED, 0);
    // 1039 and 1040 are now both checked.
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 1040));
}

TEST_F(WindowTest, NativeCheckBoxToggleTakesTheClickPath) {
    HWND d =
        create({item(1015, WC_BUTTONA, "表示する", 5, 5, 75, 11, BS_AUTOCHECKBOX | WS_TABSTOP)});
    // The emulated control's native window is a GTK toggle button, which the test drives directly.
    auto* widget = GTK_TOGGLE_BUTTON(userNativeWindow(GetDlgItem(d, 1015))->GetHandle());
    clearLog();
    gtk_button_clicked(GTK_BUTTON(widget));  // what a real click emits
    // Pending work runs before the log and the state are read.
    userProcessPending();
    EXPECT_EQ((Commands{{1015, BN_CLICKED}}), commands());
    EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(d, 1015));
    // The native widget's active state agrees with the emulated check state.
    EXPECT_TRUE(gtk_toggle_button_get_active(widget));
}

TEST_F(WindowTest, TrackbarReportsEveryOperatorChangeAndClampsProgrammaticOnes) {
    HWND d = create(
        {item(1005, TRACKBAR_CLASSA, "", 5, 5, 80, 14, TBS_BOTH | TBS_NOTICKS | WS_TABSTOP)});
    HWND tb = GetDlgItem(d, 1005);
    // The range is 1 to 10000; FALSE asks for no redraw.
    SendMessageA(tb, TBM_SETRANGEMIN, FALSE, 1);
    SendMessageA(tb, TBM_SETRANGEMAX, FALSE, 10000);
    clearLog();
    // 20000 is clamped to the maximum 10000, and 0 below it to the minimum 1.
    SendMessageA(tb, TBM_SETPOS, TRUE, 20000);
    EXPECT_EQ(10000, SendMessageA(tb, TBM_GETPOS, 0, 0));
    SendMessageA(tb, TBM_SETPOS, TRUE, 0);
    EXPECT_EQ(1, SendMessageA(tb, TBM_GETPOS, 0, 0));
    // Programmatic moves send no WM_HSCROLL.
    EXPECT_TRUE(messagesOf(WM_HSCROLL).empty());

    userTrackbarTo(tb, 2);     // one step: a key
    userTrackbarTo(tb, 5000);  // a drag
    // The step from 1 to 2 is reported as TB_LINEDOWN, then TB_ENDTRACK. The drag from 2 to 5000
    // gives TB_THUMBTRACK and TB_THUMBPOSITION with 5000 in the high word, then TB_ENDTRACK. Codes
    // without a position carry 0.
    struct Want {
        int code, pos;
    } want[] = {{TB_LINEDOWN, 0},
                {TB_ENDTRACK, 0},
                {TB_THUMBTRACK, 5000},
                {TB_THUMBPOSITION, 5000},
                {TB_ENDTRACK, 0}};
    std::vector<Message> got = messagesOf(WM_HSCROLL);
    ASSERT_EQ(std::size(want), got.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(want[i].code, LOWORD(got[i].wParam)) << i;
        // The high word holds 16 bits; 5000, and the maximum 10000, both fit.
        EXPECT_EQ(want[i].pos, HIWORD(got[i].wParam)) << i;
        // lParam names the trackbar that sends the scroll.
        EXPECT_EQ(reinterpret_cast<LPARAM>(tb), got[i].lParam);
    }
    EXPECT_EQ(5000, SendMessageA(tb, TBM_GETPOS, 0, 0));
    // Keys at the end of the range move nothing.
    SendMessageA(tb, TBM_SETPOS, TRUE, 10000);
    // The next checks start from the maximum with an empty log.
    clearLog();
    userPressKey(tb, VK_RIGHT);
    // Right at 10000 cannot move, so it sends nothing.
    EXPECT_TRUE(messagesOf(WM_HSCROLL).empty());
    userPressKey(tb, VK_LEFT);
    // Left moves one step down to 9999 and sends two messages, the first TB_LINEUP.
    ASSERT_EQ(2u, messagesOf(WM_HSCROLL).size());
    EXPECT_EQ(TB_LINEUP, LOWORD(messagesOf(WM_HSCROLL)[0].wParam));
    EXPECT_EQ(9999, SendMessageA(tb, TBM_GETPOS, 0, 0));
}

TEST_F(WindowTest, ComboInsertKeepsOrderAndOnlyAddSorts) {
    // CBS_SORT is set, and the test shows it governs only CB_ADDSTRING. The dialog is 208 by 46
    // with an 8-point font.
    HWND d = create({item(1007, WC_COMBOBOXA, "", 7, 7, 194, 195,
                          CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP)},
                    208, 46, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 8);
    HWND combo = GetDlgItem(d, 1007);
    // An empty list has no selection.
    EXPECT_EQ(CB_ERR, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // Index -1 appends each string at the end in call order, despite CBS_SORT.
    for (const char* name : {"Zeta camera", "alpha camera", "Mid camera"})
        SendMessageA(combo, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name));
    // The lambda reads every entry back. CB_GETLBTEXTLEN and CB_GETLBTEXT must agree on each
    // length, and the 32-byte buffer fits every name used here.
    auto items = [&] {
        std::vector<std::string> out;
        for (int i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
            char buf[32] = {};
            const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, WPARAM(i), 0);
            EXPECT_EQ(length,
                      SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf)));
            out.push_back(buf);
        }
        return out;
    };
    EXPECT_EQ((std::vector<std::string>{"Zeta camera", "alpha camera", "Mid camera"}), items());
    // Adding sorts, without regard to case.
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Added one by one, "b", "C" and "A" end up as A, b, C, compared without case.
    for (const char* name : {"b", "C", "A"})
        SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // Inserting at index 1 returns that index and puts "z" there unsorted, giving A, z, b, C.
    EXPECT_EQ(1, SendMessageA(combo, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>("z")));
    EXPECT_EQ((std::vector<std::string>{"A", "z", "b", "C"}), items());
    clearLog();
    // CB_SETCURSEL returns the new index; item 2 is "b".
    EXPECT_EQ(2, SendMessageA(combo, CB_SETCURSEL, 2, 0));
    EXPECT_EQ(2, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    // Index 9 is past the four items, so the call fails and leaves no selection.
    EXPECT_EQ(CB_ERR, SendMessageA(combo, CB_SETCURSEL, 9, 0));
    EXPECT_EQ(CB_ERR, SendMessageA(combo, CB_GETCURSEL, 0, 0));
    EXPECT_TRUE(commands().empty());  // the program's selection notifies nothing
    // The operator's choice in the native list does.
    gtk_combo_box_set_active(GTK_COMBO_BOX(userNativeWindow(combo)->GetHandle()), 3);
    // Pending work runs before the log is read.
    userProcessPending();
    EXPECT_EQ((Commands{{1007, CBN_SELCHANGE}}), commands());
    // Index 3 is "C"; the emulated selection follows the native one.
    EXPECT_EQ(3, SendMessageA(combo, CB_GETCURSEL, 0, 0));
}
