// CWnd's routing of a message: the message maps first, then the default window procedure.
#include "MessageMap.h"
#include "mfc/Afx.h"

// CWnd's own map is empty: every message it has no entry for goes to DefWindowProc.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

namespace {

// Handlers are stored as AFX_PMSG; each is cast back to the type ON_WM_* stored it as.
template <typename Fn>
Fn handlerAs(const AFX_MSGMAP_ENTRY& e) {
    return reinterpret_cast<Fn>(e.pfn);
}

}  // namespace

LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Saved and restored: a handler may send this window another message.
    CurrentMessage outer = m_current;
    m_current = {msg, wParam, lParam};
    LRESULT result = 0;
    if (!OnWndMsg(msg, wParam, lParam, &result))
        result = DefWindowProc(msg, wParam, lParam);
    m_current = outer;
    return result;
}

BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    *result = 0;
    if (msg == WM_COMMAND)
        return OnCommand(wParam, lParam);
    if (msg == WM_INITDIALOG) {
        auto* dialog = dynamic_cast<CDialog*>(this);
        if (dialog == nullptr)
            return FALSE;
        *result = dialog->OnInitDialog();
        return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = mfc::findEntry(
        GetMessageMap(), [msg](const AFX_MSGMAP_ENTRY& x) { return x.nMessage == msg; });
    if (e == nullptr)
        return FALSE;
    switch (e->nSig) {
    case AfxSig_vv: (this->*handlerAs<void (CWnd::*)()>(*e))(); break;
    case AfxSig_vwl:
        (this->*handlerAs<void (CWnd::*)(UINT, LPARAM)>(*e))(static_cast<UINT>(wParam), lParam);
        break;
    case AfxSig_hv:
        *result = reinterpret_cast<LRESULT>((this->*handlerAs<HCURSOR (CWnd::*)()>(*e))());
        break;
    case AfxSig_vwp:
        (this->*handlerAs<void (CWnd::*)(UINT, CPoint)>(*e))(
            static_cast<UINT>(wParam), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
        break;
    case AfxSig_vwwx: {
        // The permanent object of the control when there is one, so handlers can compare
        // the pointer with their member control. Not a static_cast: the object is usually
        // a slider, not a scroll bar.
        auto* bar = reinterpret_cast<CScrollBar*>(FromHandle(reinterpret_cast<HWND>(lParam)));
        (this->*handlerAs<void (CWnd::*)(UINT, UINT, CScrollBar*)>(*e))(LOWORD(wParam),
                                                                        HIWORD(wParam), bar);
        break;
    }
    default: return FALSE;
    }
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(m_hWnd, msg, wParam, lParam);
}

void CWnd::DoDataExchange(CDataExchange*) {}

LRESULT CWnd::Default() {
    return DefWindowProc(m_current.msg, m_current.wParam, m_current.lParam);
}

void CWnd::OnSysCommand(UINT, LPARAM) {
    Default();
}

void CWnd::OnPaint() {
    Default();
}

HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}

void CWnd::OnDestroy() {
    Default();
}

void CWnd::OnMouseMove(UINT, CPoint) {
    Default();
}

void CWnd::OnLButtonDown(UINT, CPoint) {
    Default();
}

void CWnd::OnHScroll(UINT, UINT, CScrollBar*) {
    Default();
}
