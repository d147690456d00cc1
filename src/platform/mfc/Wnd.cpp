// CWnd: attaching objects to windows and the thin wrappers of the window manager's calls.
#include "HandleMap.h"
#include "mfc/Afx.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::~CWnd() {
    // A permanent object takes its window with it, as on the platform. Detached first, so
    // the messages of the destruction go to the default handling, not to a half-destroyed
    // object.
    if (m_hWnd != nullptr && mfc::findPermanent(m_hWnd) == this) {
        // Kept because detachPermanent clears m_hWnd.
        HWND wnd = m_hWnd;
        mfc::detachPermanent(this);
        // Skipped if the window is already gone; windowGone still detaches its controls' objects.
        if (::IsWindow(wnd))
            ::DestroyWindow(wnd);
        mfc::windowGone(wnd);
    }
}

// A permanent object comes first; otherwise a temporary wrapper of the control's class is
// returned. It is freed when the outermost message handling returns or at releaseTemporaries, so
// callers must not keep it.
CWnd* CWnd::FromHandle(HWND wnd) {
    if (wnd == nullptr)
        return nullptr;
    if (CWnd* permanent = mfc::findPermanent(wnd))
        return permanent;
    return mfc::temporaryWindow(wnd);
}

// Never creates a wrapper: it gives NULL for any window without a permanent object.
CWnd* CWnd::FromHandlePermanent(HWND wnd) {
    return wnd != nullptr ? mfc::findPermanent(wnd) : nullptr;
}

// Attached with no template, so DDX_Radio finds nothing for such a window. It gives FALSE when
// either side is already attached.
BOOL CWnd::Attach(HWND wnd) {
    return mfc::attachPermanent(this, wnd, nullptr);
}

// Leaves the window alive and returns its handle, or NULL when nothing was attached.
HWND CWnd::Detach() {
    HWND wnd = m_hWnd;
    if (wnd != nullptr)
        mfc::detachPermanent(this);
    return wnd;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
    if (parent == nullptr)
        return FALSE;
    // An id with no control gives a NULL handle, which attachPermanent refuses.
    return Attach(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

CWnd* CWnd::GetDlgItem(int id) const {
    // NULL when no control has that id.
    return FromHandle(::GetDlgItem(m_hWnd, id));
}

CWnd* CWnd::GetParent() const {
    return FromHandle(::GetParent(m_hWnd));
}

int CWnd::GetDlgCtrlID() const {
    return ::GetDlgCtrlID(m_hWnd);
}

void CWnd::SetWindowText(const char* text) {
    ::SetWindowTextA(m_hWnd, text);
}

int CWnd::GetWindowText(char* buf, int size) const {
    return ::GetWindowTextA(m_hWnd, buf, size);
}

void CWnd::SetDlgItemInt(int id, UINT value, BOOL isSigned) {
    ::SetDlgItemInt(m_hWnd, id, value, isSigned);
}

UINT CWnd::GetDlgItemInt(int id, BOOL* translated, BOOL isSigned) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
}

void CWnd::SetDlgItemText(int id, const char* text) {
    ::SetDlgItemTextA(m_hWnd, id, text);
}

BOOL CWnd::ShowWindow(int cmd) {
    return ::ShowWindow(m_hWnd, cmd);
}

BOOL CWnd::IsWindowVisible() const {
    return ::IsWindowVisible(m_hWnd);
}

BOOL CWnd::EnableWindow(BOOL enable) {
    return ::EnableWindow(m_hWnd, enable);
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

void CWnd::GetClientRect(LPRECT rect) const {
    ::GetClientRect(m_hWnd, rect);
}

void CWnd::GetWindowRect(LPRECT rect) const {
    ::GetWindowRect(m_hWnd, rect);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* placement) const {
    return ::GetWindowPlacement(m_hWnd, placement);
}

void CWnd::Invalidate(BOOL erase) {
    ::InvalidateRect(m_hWnd, nullptr, erase);
}

void CWnd::InvalidateRect(LPCRECT rect, BOOL erase) {
    ::InvalidateRect(m_hWnd, rect, erase);
}

void CWnd::UpdateWindow() {
    ::UpdateWindow(m_hWnd);
}

LRESULT CWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageA(m_hWnd, msg, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageA(m_hWnd, msg, wParam, lParam);
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
    // Returns the icon previously set for that size.
    return reinterpret_cast<HICON>(::SendMessageA(
        m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const {
    // A temporary CMenu, or NULL when the window has no system menu.
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}

CWnd* CWnd::SetFocus() {
    // Returns the window that had the focus before, possibly as a temporary.
    return FromHandle(::SetFocus(m_hWnd));
}

BOOL CWnd::DestroyWindow() {
    HWND wnd = m_hWnd;
    if (wnd == nullptr)
        return FALSE;
    // windowGone runs whether or not the destruction succeeded.
    BOOL ok = ::DestroyWindow(wnd);
    // A dialog's own procedure detached it on WM_NCDESTROY; a control's object and the
    // objects of a dialog's controls are detached here.
    mfc::windowGone(wnd);
    return ok;
}
