// Data exchange in both directions on a modeless dialog, and the control classes it attaches.
#include <gtest/gtest.h>

#include <array>

#include "TestSupport.h"
#include "testing/UserDrivers.h"

namespace {

// Tests dialog data exchange on a modeless dialog built from IdExchangeDialog. ExchangeDialog's
// DoDataExchange maps an int edit, a radio group, a check box, a combo index, and a slider and
// spin control that it attaches as members. The fixture creates the dialog, which runs the first
// exchange, and then fills the combo with three strings so that indexes 0 to 2 exist.
// UpdateData(FALSE) writes the members into the controls and UpdateData(TRUE) reads them back.
// Between the two, the tests overwrite the members (1234, 55, 0), so a matching read-back can only
// come from the controls. item and checked query the window handles directly, bypassing the
// classes under test.
class ExchangeDialog : public CDialog {
public:
    ExchangeDialog() : CDialog(IdExchangeDialog) {}
    int m_x = 0;
    int m_mode = 0;
    int m_check = 0;
    // -1 stands for no combo selection, the same value the read-back gives for an empty selection.
    int m_choice = -1;
    CSliderCtrl m_slider;
    CSpinButtonCtrl m_spin;

    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, IdEditX, m_x);
        DDX_Radio(pDX, IdRadioA, m_mode);
        DDX_Check(pDX, IdCheck, m_check);
        DDX_CBIndex(pDX, IdCombo, m_choice);
        DDX_Control(pDX, IdSlider, m_slider);
        DDX_Control(pDX, IdSpinWidth, m_spin);
    }
};

class DataExchange : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dlg.Create(IdExchangeDialog));
        CComboBox* combo = static_cast<CComboBox*>(m_dlg.GetDlgItem(IdCombo));
        for (const char* name : {"first", "second", "third"})
            combo->AddString(name);
    }
    HWND item(int id) const { return ::GetDlgItem(m_dlg.m_hWnd, id); }
    int checked(int id) const {
        return static_cast<int>(::SendMessageA(item(id), BM_GETCHECK, 0, 0));
    }
    ExchangeDialog m_dlg;
};

TEST_F(DataExchange, RadioGroupEndsAtTheNextGroupAndCountsOnlyRadios) {
    struct Case {
        int value;
        std::array<int, 3> group;  // A, B, C; the static between B and C does not count
        int readBack;
    };
    // Values outside 0 to 2 (3, -1 and 99) uncheck every radio in the group, and reading a group
    // with nothing checked gives -1. The static between B and C is skipped, so 2 still reaches C.
    const Case cases[] = {
        {0, {1, 0, 0}, 0},  {1, {0, 1, 0}, 1},   {2, {0, 0, 1}, 2},
        {3, {0, 0, 0}, -1}, {-1, {0, 0, 0}, -1}, {99, {0, 0, 0}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("value " + std::to_string(c.value));
        // D starts the next group: the exchange neither clears it nor reads it.
        ::SendMessageA(item(IdRadioNextGroup), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessageA(item(IdRadioA), BM_SETCHECK, BST_CHECKED, 0);
        m_dlg.m_mode = c.value;
        ASSERT_TRUE(m_dlg.UpdateData(FALSE));
        EXPECT_EQ((std::array<int, 3>{checked(IdRadioA), checked(IdRadioB), checked(IdRadioC)}),
                  c.group);
        EXPECT_EQ(checked(IdRadioNextGroup), BST_CHECKED);
        m_dlg.m_mode = 1234;
        ASSERT_TRUE(m_dlg.UpdateData(TRUE));
        EXPECT_EQ(m_dlg.m_mode, c.readBack);
    }
    // The operator's click is what the exchange reads.
    ::SendMessageA(item(IdRadioB), BM_CLICK, 0, 0);
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_mode, 1);
}

TEST_F(DataExchange, CheckAndListSelectionRoundTrip) {
    for (int value : {1, 0}) {
        m_dlg.m_check = value;
        m_dlg.m_choice = value == 1 ? 2 : -1;
        ASSERT_TRUE(m_dlg.UpdateData(FALSE));
        EXPECT_EQ(checked(IdCheck), value);
        EXPECT_EQ(::SendMessageA(item(IdCombo), CB_GETCURSEL, 0, 0), m_dlg.m_choice);
        // 55 fits neither control, so the read-back has to replace it.
        m_dlg.m_check = m_dlg.m_choice = 55;
        ASSERT_TRUE(m_dlg.UpdateData(TRUE));
        EXPECT_EQ(m_dlg.m_check, value);
        EXPECT_EQ(m_dlg.m_choice, value == 1 ? 2 : -1);
    }
    ::SendMessageA(item(IdCheck), BM_CLICK, 0, 0);
    ::SendMessageA(item(IdCombo), CB_SETCURSEL, 1, 0);
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_check, 1);
    EXPECT_EQ(m_dlg.m_choice, 1);
}

TEST_F(DataExchange, NumbersAreWrittenSigned) {
    // A negative value shows that the text is formatted and parsed as signed.
    m_dlg.m_x = -3;
    ASSERT_TRUE(m_dlg.UpdateData(FALSE));
    char text[16] = {};
    ::GetWindowTextA(item(IdEditX), text, sizeof text);
    EXPECT_STREQ(text, "-3");
    m_dlg.m_x = 0;
    ASSERT_TRUE(m_dlg.UpdateData(TRUE));
    EXPECT_EQ(m_dlg.m_x, -3);
}

TEST_F(DataExchange, ControlsAttachAtTheFirstExchangeOnly) {
    // Create ran the set-up, whose exchange attached them.
    ASSERT_EQ(m_dlg.m_slider.m_hWnd, item(IdSlider));
    ASSERT_EQ(m_dlg.m_spin.m_hWnd, item(IdSpinWidth));
    EXPECT_EQ(CWnd::FromHandle(item(IdSlider)), &m_dlg.m_slider);
    EXPECT_EQ(m_dlg.GetDlgItem(IdSpinWidth), &m_dlg.m_spin);
    EXPECT_TRUE(m_dlg.UpdateData(FALSE));
    EXPECT_TRUE(m_dlg.UpdateData(TRUE));
    // Later exchanges leave the attachment alone; the member is still the permanent object for the
    // slider's handle.
    EXPECT_EQ(m_dlg.m_slider.m_hWnd, item(IdSlider));
    EXPECT_EQ(CWnd::FromHandlePermanent(item(IdSlider)), &m_dlg.m_slider);
}

TEST_F(DataExchange, SpinAndSliderMessages) {
    // UDM_SETRANGE packs the upper limit in the low word: reading it back shows the order.
    m_dlg.m_spin.SetRange(1, 240);
    int lower = 0, upper = 0;
    m_dlg.m_spin.GetRange(lower, upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 240);
    EXPECT_EQ(m_dlg.m_spin.GetBuddy(), m_dlg.GetDlgItem(IdEditWidth));
    m_dlg.m_spin.SetPos(240);
    // The position is already at the upper limit, so clicking up leaves the buddy at 240 instead
    // of going past it.
    userUpDownClick(m_dlg.m_spin.m_hWnd, +1);
    EXPECT_EQ(m_dlg.GetDlgItemInt(IdEditWidth), 240u);

    m_dlg.m_slider.SetRangeMin(1);
    m_dlg.m_slider.SetRangeMax(10000);
    EXPECT_EQ(m_dlg.m_slider.GetRangeMin(), 1);
    EXPECT_EQ(m_dlg.m_slider.GetRangeMax(), 10000);
    struct Case {
        int set, shown;
    };
    // Positions outside the range are clamped to it: 0 becomes 1, and 20000 becomes 10000.
    for (Case c : {Case{1000, 1000}, Case{0, 1}, Case{20000, 10000}}) {
        m_dlg.m_slider.SetPos(c.set);
        EXPECT_EQ(m_dlg.m_slider.GetPos(), c.shown) << "set " << c.set;
    }
}

}  // namespace
