// Modal runs: how a dialog ends, and what the validation on OK shows the operator.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/UserDrivers.h"

namespace {

class AreaDialog : public CDialog {
public:
    AreaDialog() : CDialog(IdExchangeDialog) {}
    int m_x = 5;
    int m_width = 20;
    int m_savesRun = 0;  // exchanges from the controls

    void DoDataExchange(CDataExchange* pDX) override {
        if (pDX->m_bSaveAndValidate)
            ++m_savesRun;
        DDX_Text(pDX, IdEditX, m_x);
        DDV_MinMaxInt(pDX, m_x, 0, 9999);
        DDX_Text(pDX, IdEditWidth, m_width);
        DDV_MinMaxInt(pDX, m_width, 1, 9999);
    }
    void OnApply() { EndDialog(77); }
    DECLARE_MESSAGE_MAP()
};

// WM_SYSCOMMAND bound to the library's own handler, which passes it on to Default().
BEGIN_MESSAGE_MAP(AreaDialog, CDialog)
    ON_WM_SYSCOMMAND()
    ON_BN_CLICKED(IdApply, &AreaDialog::OnApply)
END_MESSAGE_MAP()

HWND item(HWND dlg, int id) {
    return ::GetDlgItem(dlg, id);
}

TEST(DoModal, EnterWithValidFieldsEndsWithOkAndStoresThem) {
    AreaDialog dlg;
    char shownX[16] = {};
    INT_PTR result = runModal(dlg, [&](HWND wnd) {
        ::GetWindowTextA(item(wnd, IdEditX), shownX, sizeof shownX);
        userTypeText(item(wnd, IdEditX), "  42 ");
        userTypeText(item(wnd, IdEditWidth), "-0");
        userTypeText(item(wnd, IdEditWidth), "640");
        userPressKey(item(wnd, IdEditX), VK_RETURN);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_STREQ(shownX, "5");  // set-up wrote the member
    EXPECT_EQ(dlg.m_x, 42);
    EXPECT_EQ(dlg.m_width, 640);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST(DoModal, InvalidFieldShowsMessageMovesFocusAndKeepsDialogOpen) {
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {IdEditX, "-3", "0 から 9999 までの整数を入力してください。"},
        {IdEditX, "10000", "0 から 9999 までの整数を入力してください。"},
        {IdEditX, "12a", "整数を入力してください。"},
        {IdEditWidth, "", "整数を入力してください。"},
        {IdEditWidth, "0", "1 から 9999 までの整数を入力してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("field ") + std::to_string(c.field) + " text \"" + c.text + "\"");
        AreaDialog dlg;
        ShownMessage shown;
        bool openAfterEnter = false;
        HWND focusAfterEnter = nullptr, field = nullptr;
        INT_PTR result = runModal(dlg, [&](HWND wnd) {
            field = item(wnd, c.field);
            // The field before the failing one is valid and changed; the one after is
            // changed too and must not be read once the exchange has failed.
            if (c.field == IdEditX) {
                userTypeText(item(wnd, IdEditWidth), "33");
            } else {
                userTypeText(item(wnd, IdEditX), "8");
            }
            userTypeText(field, c.text);
            answerNextMessageBox(shown);
            userPressKey(field, VK_RETURN);
            openAfterEnter = ::IsWindow(wnd) != FALSE;
            focusAfterEnter = ::GetFocus();
            userPressKey(field, VK_ESCAPE);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(openAfterEnter);
        EXPECT_EQ(focusAfterEnter, field);
        EXPECT_EQ(shown.count, 1);
        EXPECT_EQ(shown.text, c.message);
        EXPECT_EQ(shown.caption, "Tessaro");
        EXPECT_EQ(shown.type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        if (c.field == IdEditX) {
            EXPECT_EQ(dlg.m_width, 20);  // not reached
        } else {
            EXPECT_EQ(dlg.m_x, 8);  // read before the failing field
        }
    }
}

TEST(DoModal, EscapeCancelsWithoutExchange) {
    AreaDialog dlg;
    ShownMessage shown;
    answerNextMessageBox(shown);
    INT_PTR result = runModal(dlg, [&](HWND wnd) {
        userTypeText(item(wnd, IdEditX), "not a number");
        userPressKey(item(wnd, IdEditX), VK_ESCAPE);
    });
    userHookNextMessageBox(nullptr);
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown.count, 0);
    EXPECT_EQ(dlg.m_savesRun, 0);
    EXPECT_EQ(dlg.m_x, 5);
}

TEST(DoModal, OtherEndings) {
    {
        AreaDialog dlg;
        EXPECT_EQ(
            runModal(dlg, [](HWND wnd) { ::SendMessageA(item(wnd, IdApply), BM_CLICK, 0, 0); }),
            77);
    }
    {
        AreaDialog dlg;
        EXPECT_EQ(runModal(dlg, [](HWND wnd) { userChooseSystemMenuItem(wnd, SC_CLOSE); }),
                  IDCANCEL);
        EXPECT_EQ(dlg.m_savesRun, 0);
    }
    {
        CDialog missing(IdMissingDialog);
        EXPECT_EQ(missing.DoModal(), -1);
    }
}

TEST(DoModal, ModalInsideModalRunsAndBothEnd) {
    AreaDialog outer;
    INT_PTR innerResult = 0;
    INT_PTR result = runModal(outer, [&](HWND wnd) {
        userSetModalDialogHook([](HWND inner) { userPressKey(item(inner, IdEditX), VK_ESCAPE); });
        CDialog inner(IdExchangeDialog);
        innerResult = inner.DoModal();
        userPressKey(item(wnd, IdEditX), VK_RETURN);
    });
    EXPECT_EQ(innerResult, IDCANCEL);
    EXPECT_EQ(result, IDOK);
}

}  // namespace
