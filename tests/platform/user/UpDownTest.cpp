// The up-down control: its buddy, placement, range, stepping, held arrows and arrow keys.
#include <chrono>
#include <vector>

#include "DialogFixture.h"

namespace {

constexpr DWORD Spin =
    UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | UDS_NOTHOUSANDS;

RECT placement(HWND wnd) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(wnd, &wp);
    return wp.rcNormalPosition;
}

// Processes events for milliseconds, or until done() holds (timers may come late on a busy
// machine).
template <typename Done>
void processFor(int milliseconds, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end && !done())
        userProcessPending();
}

void processFor(int milliseconds) {
    processFor(milliseconds, [] { return false; });
}

}  // namespace

class UpDownTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_dlg = create({item(1010, WC_EDITA, "", 561 - 520, 21, 32, 15,
                             ES_RIGHT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE),
                        item(1016, UPDOWN_CLASSA, "", 586 - 520, 15, 10, 15, Spin)},
                       120, 60);
        m_edit = GetDlgItem(m_dlg, 1010);
        m_spin = GetDlgItem(m_dlg, 1016);
    }

    int value() { return int(GetDlgItemInt(m_dlg, 1010, nullptr, TRUE)); }

    HWND m_dlg = nullptr, m_edit = nullptr, m_spin = nullptr;
};

TEST_F(UpDownTest, AlignRightTakesTheBuddysRightEdge) {
    // The edit at 41 du = 72 px, 56 px wide, 23 high; the up-down 18 px wide.
    const RECT edit = placement(m_edit), spin = placement(m_spin);
    EXPECT_EQ(72, edit.left);
    EXPECT_EQ(72 + 56 - 18, edit.right);
    EXPECT_EQ(edit.right, spin.left);
    EXPECT_EQ(72 + 56, spin.right);
    EXPECT_EQ(edit.top, spin.top);  // the template's own y (15 du) gives way to the buddy's
    EXPECT_EQ(edit.bottom, spin.bottom);
    EXPECT_EQ(reinterpret_cast<LRESULT>(m_edit), SendMessageA(m_spin, UDM_GETBUDDY, 0, 0));
}

TEST_F(UpDownTest, StepsFromTheBuddysTextWithinTheRange) {
    SendMessageA(m_spin, UDM_SETRANGE, 0, MAKELPARAM(319, 0));
    EXPECT_EQ(MAKELONG(319, 0), SendMessageA(m_spin, UDM_GETRANGE, 0, 0));
    SetDlgItemInt(m_dlg, 1010, 317, TRUE);
    clearLog();
    for (int i = 0; i < 4; ++i)
        userUpDownClick(m_spin, +1);
    EXPECT_EQ(319, value());  // stops at the upper limit, no wrap
    // Each real step rewrote the buddy, which reported the change.
    int changes = 0;
    for (auto [id, code] : commands())
        changes += id == 1010 && code == EN_CHANGE;
    EXPECT_EQ(2, changes);
    EXPECT_EQ(319, LOWORD(SendMessageA(m_spin, UDM_GETPOS, 0, 0)));

    // The operator's own text is where the next step starts.
    userTypeText(m_edit, "5");
    userUpDownClick(m_spin, -1);
    EXPECT_EQ(4, value());
    SetDlgItemInt(m_dlg, 1010, 0, TRUE);
    userUpDownClick(m_spin, -1);
    EXPECT_EQ(0, value());
}

// The positions the control reported to its parent, in order.
std::vector<int> reportedPositions(const std::vector<Message>& scrolls) {
    std::vector<int> positions;
    for (const Message& m : scrolls)
        if (LOWORD(m.wParam) == SB_THUMBPOSITION)
            positions.push_back(short(HIWORD(m.wParam)));
    return positions;
}

TEST_F(UpDownTest, AHeldArrowRepeatsInGrowingStepsAndStopsWhenLetGo) {
    SendMessageA(m_spin, UDM_SETRANGE, 0, MAKELPARAM(30000, 0));
    SetDlgItemInt(m_dlg, 1010, 0, TRUE);
    clearLog();
    userUpDownHold(m_spin, +1, 2700);  // past the two seconds after which steps are 5
    const std::vector<int> positions = reportedPositions(messagesOf(WM_VSCROLL));
    ASSERT_GE(positions.size(), 3u) << "the press and at least two repeats";
    int previous = 0, lastStep = 0;
    for (int p : positions) {
        const int step = p - previous;
        EXPECT_TRUE(step == 1 || step == 5) << "step " << step << " to " << p;
        EXPECT_GE(step, lastStep) << "steps never shrink while held";
        previous = p, lastStep = step;
    }
    EXPECT_EQ(positions.front(), 1);
    EXPECT_EQ(lastStep, 5);
    EXPECT_EQ(value(), positions.back());

    // Let go: nothing more.
    const int held = value();
    processFor(400);
    EXPECT_EQ(value(), held);
}

TEST_F(UpDownTest, AHeldArrowPausesWhileThePointerIsOffIt) {
    SendMessageA(m_spin, UDM_SETRANGE, 0, MAKELPARAM(30000, 0));
    SetDlgItemInt(m_dlg, 1010, 0, TRUE);
    // The control is 18 x 23 pixels; the upper arrow is its top half.
    userUpDownPress(m_spin, +1);
    processFor(5000, [&] { return value() >= 2; });
    const int beforeLeaving = value();
    ASSERT_GE(beforeLeaving, 2) << "the press and a repeat";
    for (POINT away :
         {POINT{9, 20}, POINT{9, 60}, POINT{-30, 5}}) {  // the other arrow, below, beside
        userUpDownDrag(m_spin, away.x, away.y);
        processFor(300);
        EXPECT_EQ(value(), beforeLeaving) << "pointer at " << away.x << "," << away.y;
    }
    userUpDownDrag(m_spin, 9, 3);  // back on the held arrow
    processFor(5000, [&] { return value() > beforeLeaving; });
    EXPECT_GT(value(), beforeLeaving);
    userUpDownRelease(m_spin);
    const int released = value();
    processFor(300);
    EXPECT_EQ(value(), released);
}

TEST_F(UpDownTest, AHeldArrowStopsAtTheLimit) {
    SendMessageA(m_spin, UDM_SETRANGE, 0, MAKELPARAM(3, 0));
    SetDlgItemInt(m_dlg, 1010, 1, TRUE);
    clearLog();
    userUpDownHold(m_spin, -1, 900);
    EXPECT_EQ(value(), 0);
    // One step reached the limit; the repeats there changed nothing and reported nothing.
    EXPECT_EQ(reportedPositions(messagesOf(WM_VSCROLL)), std::vector<int>{0});
}

TEST_F(UpDownTest, RangeLimitsAreSixteenBitSignedAndMayBeReversed) {
    struct Case {
        short lower, upper;
        int start, delta, want;
    } cases[] = {
        {1, 640, 640, +1, 640},       {1, 640, 1, -1, 1},   {-5, 5, -4, -1, -5},
        {-5, 5, -5, -1, -5},          {100, 0, 50, +1, 49},  // reversed: up moves towards the upper value
        {0, 32767, 32766, +1, 32767},
    };
    for (const Case& c : cases) {
        SendMessageA(m_spin, UDM_SETRANGE, 0, MAKELPARAM(c.upper, c.lower));
        SetDlgItemInt(m_dlg, 1010, UINT(c.start), TRUE);
        userUpDownClick(m_spin, c.delta);
        EXPECT_EQ(c.want, value()) << c.lower << ".." << c.upper << " from " << c.start;
    }
}

TEST_F(UpDownTest, ArrowKeysInTheBuddyStepAndSetPosWritesIt) {
    SendMessageA(m_spin, UDM_SETRANGE, 0, MAKELPARAM(480, 1));
    SendMessageA(m_spin, UDM_SETPOS, 0, MAKELPARAM(9999, 0));
    EXPECT_EQ(480, value());  // clamped, written as a plain decimal
    userPressKey(m_edit, VK_DOWN);
    userPressKey(m_edit, VK_DOWN);
    EXPECT_EQ(478, value());
    userPressKey(m_edit, VK_UP);
    EXPECT_EQ(479, value());
    // Text that is no number: reported through the high word.
    userTypeText(m_edit, "abc");
    EXPECT_NE(0, HIWORD(SendMessageA(m_spin, UDM_GETPOS, 0, 0)));
}

TEST_F(WindowTest, UpDownWithoutNoThousandsGroupsDigits) {
    HWND d = create({item(10, WC_EDITA, "", 5, 5, 50, 15, 0, WS_EX_CLIENTEDGE),
                     item(11, UPDOWN_CLASSA, "", 0, 0, 10, 15,
                          UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT)});
    HWND spin = GetDlgItem(d, 11);
    SendMessageA(spin, UDM_SETRANGE32, 0, 20000);
    SendMessageA(spin, UDM_SETPOS32, 0, 12344);
    userUpDownClick(spin, +1);
    char text[16];
    GetDlgItemTextA(d, 10, text, sizeof text);
    EXPECT_STREQ("12,345", text);
    userUpDownClick(spin, +1);  // reads the grouped text back
    GetDlgItemTextA(d, 10, text, sizeof text);
    EXPECT_STREQ("12,346", text);
}
