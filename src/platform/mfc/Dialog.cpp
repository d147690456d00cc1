// CDialog: dialogs from registered templates, run modally or modelessly, with the message
// routing to the object and the default OK and Cancel handling.
#include "HandleMap.h"
#include "WinApp.h"
#include "mfc/Afx.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

namespace {

// The dialog whose window is being created: its first message attaches it. Set just before
// the creation call and taken by that first message, so a dialog created from inside
// another's handler finds its own object. User-interface thread only.
struct Creating {
    CDialog* object;
    const DialogTemplate* tmpl;
};
Creating g_creating{nullptr, nullptr};

class CreatingScope {
public:
    CreatingScope(CDialog* object, const DialogTemplate* tmpl) : m_outer(g_creating) {
        g_creating = {object, tmpl};
    }
    ~CreatingScope() { g_creating = m_outer; }
    CreatingScope(const CreatingScope&) = delete;
    CreatingScope& operator=(const CreatingScope&) = delete;

private:
    Creating m_outer;
};

// The window procedure of every dialog the library creates: each message goes to the
// object's WindowProc; the object lets go of the window with its last message.
INT_PTR dialogProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWnd* object = mfc::findPermanent(wnd);
    if (object == nullptr) {
        if (g_creating.object == nullptr ||
            !mfc::attachPermanent(g_creating.object, wnd, g_creating.tmpl))
            return ::DefDlgProcA(wnd, msg, wParam, lParam);
        object = g_creating.object;
        g_creating = {nullptr, nullptr};
    }
    LRESULT result;
    {
        mfc::MessageScope scope;
        result = object->WindowProc(msg, wParam, lParam);
    }
    if (msg == WM_NCDESTROY) {
        mfc::mainWindowGone(wnd);
        mfc::windowGone(wnd);
    }
    return result;
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDHelp(templateId), m_nIDTemplate(templateId), m_pParentWnd(parent) {}

INT_PTR CDialog::DoModal() {
    const DialogTemplate* tmpl = userFindDialog(static_cast<int>(m_nIDTemplate));
    if (tmpl == nullptr || m_hWnd != nullptr)
        return -1;
    // Without a parent the dialog is owned by the main window, unless it is the main window.
    HWND parent = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : nullptr;
    CWnd* main = AfxGetMainWnd();
    if (parent == nullptr && main != nullptr && main != this && ::IsWindow(main->m_hWnd))
        parent = main->m_hWnd;
    INT_PTR result;
    {
        CreatingScope creating(this, tmpl);
        result = ::DialogBoxIndirectParamA(AfxGetInstanceHandle(), tmpl, parent, dialogProc,
                                           reinterpret_cast<LPARAM>(this));
    }
    // The window is gone; its last message has normally detached the object already.
    if (m_hWnd != nullptr) {
        HWND wnd = m_hWnd;
        mfc::detachPermanent(this);
        mfc::windowGone(wnd);
    }
    return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
    const DialogTemplate* tmpl = userFindDialog(static_cast<int>(templateId));
    if (tmpl == nullptr || m_hWnd != nullptr)
        return FALSE;
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    CreatingScope creating(this, tmpl);
    HWND wnd = ::CreateDialogIndirectParamA(AfxGetInstanceHandle(), tmpl,
                                            parent != nullptr ? parent->m_hWnd : nullptr,
                                            dialogProc, reinterpret_cast<LPARAM>(this));
    return wnd != nullptr && m_hWnd == wnd ? TRUE : FALSE;
}

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE))
        return;  // the failed check has shown its message; the dialog stays
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::EndDialog(int result) {
    ::EndDialog(m_hWnd, result);
}

LRESULT CDialog::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefDlgProcA(m_hWnd, msg, wParam, lParam);
}
