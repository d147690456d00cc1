// Message maps: which handler a command, a notification or a window message reaches, and
// with which arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "testing/UserDrivers.h"

namespace {

// ---- Command routing without windows ------------------------------------------------------

class BaseTarget : public CCmdTarget {
public:
    std::vector<std::string> m_calls;
    void OnBase() { m_calls.push_back("base"); }
    void OnShared() { m_calls.push_back("base shared"); }
    void OnRange() { m_calls.push_back("range"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseTarget, CCmdTarget)
    ON_COMMAND(10, &BaseTarget::OnBase)
    ON_COMMAND(20, &BaseTarget::OnShared){
        WM_COMMAND, BN_CLICKED, 50,
        59,         AfxSig_vv,  AFX_MSG_CAST(void(CCmdTarget::*)(), &BaseTarget::OnRange)},
END_MESSAGE_MAP()

class DerivedTarget : public BaseTarget {
public:
    void OnShared() { m_calls.push_back("derived shared"); }
    void OnChange() { m_calls.push_back("change"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DerivedTarget, BaseTarget)
    ON_COMMAND(20, &DerivedTarget::OnShared)
    ON_EN_CHANGE(30, &DerivedTarget::OnChange)
END_MESSAGE_MAP()

TEST(CommandRouting, OwnMapBeforeBaseMapAndCodesMustMatch) {
    struct Case {
        UINT id;
        int code;
        const char* handler;  // nullptr: not handled
    };
    const Case cases[] = {
        {10, BN_CLICKED, "base"},      {20, BN_CLICKED, "derived shared"},
        {30, EN_CHANGE, "change"},     {30, BN_CLICKED, nullptr},
        {20, EN_CHANGE, nullptr},      {50, BN_CLICKED, "range"},
        {59, BN_CLICKED, "range"},     {60, BN_CLICKED, nullptr},
        {0xFFFF, BN_CLICKED, nullptr},
    };
    for (const Case& c : cases) {
        DerivedTarget target;
        BOOL handled = target.OnCmdMsg(c.id, c.code);
        std::vector<std::string> expected;
        if (c.handler != nullptr)
            expected.push_back(c.handler);
        EXPECT_EQ(handled, c.handler != nullptr ? TRUE : FALSE)
            << "id " << c.id << " code " << c.code;
        EXPECT_EQ(target.m_calls, expected) << "id " << c.id << " code " << c.code;
    }
}

TEST(RuntimeClass, KindFollowsTheDeclaredChain) {
    CDialogEx dialogEx(IdExchangeDialog);
    CDialog dialog(IdExchangeDialog);
    CButton button;
    EXPECT_TRUE(dialogEx.IsKindOf(RUNTIME_CLASS(CDialogEx)));
    EXPECT_TRUE(dialogEx.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_TRUE(dialogEx.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(dialogEx.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(dialog.IsKindOf(RUNTIME_CLASS(CDialogEx)));
    EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_FALSE(button.IsKindOf(RUNTIME_CLASS(CDialog)));
    EXPECT_STREQ(dialogEx.GetRuntimeClass()->m_lpszClassName, "CDialogEx");
}

// ---- Window messages ----------------------------------------------------------------------

constexpr UINT AboutCommand = 0x10;

class RoutingDialog : public CDialog {
public:
    RoutingDialog() : CDialog(IdExchangeDialog) {}

    std::vector<std::string> m_log;
    CSliderCtrl m_slider;
    HICON m_dragIcon = reinterpret_cast<HICON>(0x1234);
    CScrollBar* m_bar = nullptr;
    HWND m_barWnd = nullptr;
    UINT m_scrollCode = 0, m_scrollPos = 0;
    UINT m_mouseFlags = 0;
    CPoint m_mouse{-100, -100};
    UINT m_sysCommand = 0;
    int m_okCalls = 0;

    void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IdSlider, m_slider); }
    BOOL OnInitDialog() override {
        m_log.push_back("init");
        CDialog::OnInitDialog();
        m_slider.SetRange(0, 100);
        return TRUE;
    }
    void OnOK() override { ++m_okCalls; }

    void OnApply() { m_log.push_back("apply"); }
    void OnChangeX() { m_log.push_back("change x"); }
    void OnSysCommand(UINT nID, LPARAM lParam) {
        m_sysCommand = nID;
        if ((nID & 0xFFF0) != AboutCommand)
            CDialog::OnSysCommand(nID, lParam);
    }
    HCURSOR OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(m_dragIcon); }
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
        m_scrollCode = code;
        m_scrollPos = pos;
        m_bar = bar;
        // Through CWnd: the object is a slider, not a scroll bar.
        m_barWnd = reinterpret_cast<CWnd*>(bar)->m_hWnd;
        CDialog::OnHScroll(code, pos, bar);
    }
    void OnMouseMove(UINT flags, CPoint point) {
        m_mouseFlags = flags;
        m_mouse = point;
        CDialog::OnMouseMove(flags, point);
    }
    void OnDestroy() {
        m_log.push_back("destroy");
        CDialog::OnDestroy();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(RoutingDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IdApply, &RoutingDialog::OnApply)
    ON_EN_CHANGE(IdEditX, &RoutingDialog::OnChangeX)
    ON_WM_HSCROLL()
    ON_WM_MOUSEMOVE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

class WindowRouting : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dlg.Create(IdExchangeDialog)); }
    HWND item(int id) const { return ::GetDlgItem(m_dlg.m_hWnd, id); }
    RoutingDialog m_dlg;
};

TEST_F(WindowRouting, InitDialogRunsFirstAndNotificationsReachTheirHandlers) {
    ASSERT_FALSE(m_dlg.m_log.empty());
    EXPECT_EQ(m_dlg.m_log.front(), "init");
    m_dlg.m_log.clear();

    ::SendMessageA(item(IdApply), BM_CLICK, 0, 0);
    userTypeText(item(IdEditX), "12");
    m_dlg.SetDlgItemInt(IdEditX, 7);             // programmatic changes notify too
    ::SendMessageA(item(IDOK), BM_CLICK, 0, 0);  // CDialog's map entry, virtual handler

    EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"apply", "change x", "change x"}));
    EXPECT_EQ(m_dlg.m_okCalls, 1);
}

TEST_F(WindowRouting, SliderScrollPassesItsPermanentObject) {
    userTrackbarTo(m_dlg.m_slider.m_hWnd, 40);
    EXPECT_EQ(m_dlg.m_bar, (CScrollBar*)&m_dlg.m_slider);
    EXPECT_EQ(m_dlg.m_barWnd, m_dlg.m_slider.m_hWnd);
    EXPECT_EQ(m_dlg.m_slider.GetPos(), 40);

    // A source without an object of its own arrives as a temporary wrapping its handle.
    m_dlg.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 33),
                      reinterpret_cast<LPARAM>(item(IdEditX)));
    EXPECT_EQ(m_dlg.m_scrollCode, static_cast<UINT>(SB_THUMBTRACK));
    EXPECT_EQ(m_dlg.m_scrollPos, 33u);
    EXPECT_EQ(m_dlg.m_barWnd, item(IdEditX));
    EXPECT_NE(m_dlg.m_bar, (CScrollBar*)&m_dlg.m_slider);
}

TEST_F(WindowRouting, SystemMenuItemReachesSysCommand) {
    CMenu* menu = m_dlg.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->AppendMenu(MF_SEPARATOR));
    ASSERT_TRUE(menu->AppendMenu(MF_STRING, AboutCommand, "About"));
    userChooseSystemMenuItem(m_dlg.m_hWnd, AboutCommand);
    EXPECT_EQ(m_dlg.m_sysCommand, AboutCommand);
    EXPECT_TRUE(::IsWindow(m_dlg.m_hWnd));
}

TEST_F(WindowRouting, MouseAndDragIconMessagesDecodeTheirArguments) {
    m_dlg.SendMessage(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-5, 7));
    EXPECT_EQ(m_dlg.m_mouseFlags, static_cast<UINT>(MK_LBUTTON | MK_SHIFT));
    EXPECT_EQ(m_dlg.m_mouse.x, -5);
    EXPECT_EQ(m_dlg.m_mouse.y, 7);

    userMouse(m_dlg.m_hWnd, WM_MOUSEMOVE, 300, 150);
    EXPECT_EQ(m_dlg.m_mouse.x, 300);
    EXPECT_EQ(m_dlg.m_mouse.y, 150);

    EXPECT_EQ(m_dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(m_dlg.m_dragIcon));
}

TEST_F(WindowRouting, MessagesWithoutEntryReachTheDefaultProcedure) {
    // The dialog manager's default handling sets the caption.
    m_dlg.SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Routed"));
    char caption[32] = {};
    m_dlg.GetWindowText(caption, sizeof caption);
    EXPECT_STREQ(caption, "Routed");
    // A command nobody maps is not an error.
    EXPECT_EQ(m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(4321, BN_CLICKED), 0), 0);
}

TEST_F(WindowRouting, DestroyDetachesTheDialogAndItsControls) {
    HWND wnd = m_dlg.m_hWnd;
    HWND slider = m_dlg.m_slider.m_hWnd;
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(m_dlg.DestroyWindow());
    EXPECT_EQ(m_dlg.m_log.back(), "destroy");
    EXPECT_EQ(m_dlg.m_hWnd, nullptr);
    EXPECT_EQ(m_dlg.m_slider.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd), nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(slider), nullptr);
    EXPECT_FALSE(::IsWindow(wnd));
}

}  // namespace
