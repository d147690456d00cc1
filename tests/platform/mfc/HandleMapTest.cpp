// Objects for window handles: permanent ones stay attached, temporary ones last one message.
#include <gtest/gtest.h>

#include <typeinfo>

#include "HandleMap.h"
#include "TestSupport.h"

namespace {

class TemporaryDialog : public CDialog {
public:
    TemporaryDialog() : CDialog(IdExchangeDialog) {}
    CButton m_apply;
    CWnd* m_first = nullptr;
    CWnd* m_second = nullptr;
    HWND m_firstWnd = nullptr;
    size_t m_countInside = 0;
    CMenu* m_menu = nullptr;

    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IdApply, m_apply); }
    void OnApply() {
        m_first = GetDlgItem(IdEditX);
        m_firstWnd = m_first->m_hWnd;
        m_second = GetDlgItem(IdEditX);
        m_menu = GetSystemMenu(FALSE);
        EXPECT_EQ(GetSystemMenu(FALSE), m_menu);
        m_countInside = mfc::temporaryCount();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TemporaryDialog, CDialog)
    ON_BN_CLICKED(IdApply, &TemporaryDialog::OnApply)
END_MESSAGE_MAP()

TEST(HandleMap, TemporariesLiveForTheMessageThatMadeThem) {
    TemporaryDialog dlg;
    ASSERT_TRUE(dlg.Create(IdExchangeDialog));
    size_t before = mfc::temporaryCount();
    dlg.m_apply.SendMessage(BM_CLICK);
    EXPECT_EQ(dlg.m_firstWnd, ::GetDlgItem(dlg.m_hWnd, IdEditX));
    EXPECT_EQ(dlg.m_first, dlg.m_second);  // one wrapper per handle within a message
    EXPECT_NE(dlg.m_menu, nullptr);
    EXPECT_EQ(dlg.m_countInside, before + 2);  // the edit and the system menu
    EXPECT_EQ(mfc::temporaryCount(), before);  // freed as the click returned
}

TEST(HandleMap, TemporariesHaveTheControlClassOfTheirWindow) {
    TemporaryDialog dlg;
    ASSERT_TRUE(dlg.Create(IdExchangeDialog));
    struct Case {
        int id;
        const std::type_info& type;
    };
    const Case cases[] = {
        {IdCheck, typeid(CButton)},
        {IdEditX, typeid(CEdit)},
        {IdLabel, typeid(CStatic)},
        {IdCombo, typeid(CComboBox)},
        {IdSpinWidth, typeid(CSpinButtonCtrl)},
        {IdSlider, typeid(CSliderCtrl)},
    };
    for (const Case& c : cases) {
        CWnd* wrapper = dlg.GetDlgItem(c.id);
        ASSERT_NE(wrapper, nullptr) << c.id;
        EXPECT_EQ(typeid(*wrapper), c.type) << c.id;
    }
    mfc::releaseTemporaries();
}

TEST(HandleMap, PermanentObjectsAreFoundAndAttachOnlyOnce) {
    TemporaryDialog dlg;
    ASSERT_TRUE(dlg.Create(IdExchangeDialog));
    HWND apply = ::GetDlgItem(dlg.m_hWnd, IdApply);
    EXPECT_EQ(CWnd::FromHandle(dlg.m_hWnd), &dlg);
    EXPECT_EQ(dlg.GetDlgItem(IdApply), &dlg.m_apply);

    CButton other;
    EXPECT_FALSE(other.Attach(apply));                                    // already has an object
    EXPECT_FALSE(dlg.m_apply.Attach(::GetDlgItem(dlg.m_hWnd, IdCheck)));  // already attached
    EXPECT_FALSE(other.Attach(nullptr));
    EXPECT_EQ(CWnd::FromHandle(nullptr), nullptr);

    EXPECT_EQ(dlg.m_apply.Detach(), apply);
    EXPECT_EQ(CWnd::FromHandlePermanent(apply), nullptr);
    EXPECT_TRUE(other.SubclassDlgItem(IdApply, &dlg));
    EXPECT_EQ(dlg.GetDlgItem(IdApply), &other);
    EXPECT_EQ(other.GetParent(), &dlg);
    EXPECT_EQ(other.GetDlgCtrlID(), IdApply);
    other.Detach();
}

TEST(HandleMap, ObjectDestructionTakesItsWindow) {
    HWND wnd;
    HWND apply;
    {
        TemporaryDialog dlg;
        ASSERT_TRUE(dlg.Create(IdExchangeDialog));
        wnd = dlg.m_hWnd;
        apply = dlg.m_apply.m_hWnd;
    }
    EXPECT_FALSE(::IsWindow(wnd));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(apply), nullptr);
}

}  // namespace
