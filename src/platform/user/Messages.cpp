// Sending and posting messages, the default window procedure, and the calls on any window.
#include <wx/frame.h>

#include <gtk/gtk.h>

#include <cstring>

#include "App.h"
#include "ClientArea.h"
#include "Dialog.h"
#include "Input.h"
#include "HandleTable.h"
#include "user/UserDriver.h"

namespace user {

Window* findWindow(HWND wnd) { return userIsUiThread() ? lookupWindow(wnd) : nullptr; }

DialogWindow* findDialog(HWND wnd) { return findAs<DialogWindow>(wnd, Kind::Dialog); }

void notifyParent(Window& control, UINT code) {
    if (DialogWindow* d = control.dialog())
        SendMessageA(d->m_handle, WM_COMMAND, MAKEWPARAM(control.m_id, code),
                     reinterpret_cast<LPARAM>(control.m_handle));
}

void scrollParent(Window& control, UINT msg, UINT code, int pos) {
    if (DialogWindow* d = control.dialog())
        SendMessageA(d->m_handle, msg, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(control.m_handle));
}

int copyText(const std::string& text, LPSTR buf, int size) {
    if (!buf || size <= 0)
        return 0;
    const int n = std::min<int>(int(text.size()), size - 1);
    std::memcpy(buf, text.data(), size_t(n));
    buf[n] = '\0';
    return n;
}

LRESULT Window::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT:
        m_text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        applyText();
        return TRUE;
    case WM_GETTEXT:
        return copyText(m_text, reinterpret_cast<LPSTR>(lParam), int(wParam));
    case WM_GETTEXTLENGTH:
        return LRESULT(m_text.size());
    case WM_CLOSE:
        DestroyWindow(m_handle);
        return 0;
    case WM_SETICON:
    case WM_GETICON:
        if (m_kind == Kind::Dialog) {
            auto& d = static_cast<DialogWindow&>(*this);
            if (msg == WM_GETICON)
                return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? d.m_bigIcon : d.m_smallIcon);
            return reinterpret_cast<LRESULT>(setDialogIcon(d, wParam, reinterpret_cast<HICON>(lParam)));
        }
        return 0;
    case WM_SYSCOMMAND:
        if (m_kind == Kind::Dialog)
            systemCommand(static_cast<DialogWindow&>(*this), UINT(wParam));
        return 0;
    default:
        return 0;
    }
}

void Window::applyRect() {
    if (m_native)
        m_native->SetSize(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
    setPaintBounds(m_handle, m_rect);
}

void Window::applyVisible() {
    if (m_native)
        m_native->Show(visible());
    else if (m_dialog)
        InvalidateRect(m_dialog->m_handle, &m_rect, TRUE);
}

void Window::applyEnabled() {
    if (m_native)
        m_native->Enable(enabled());
}

}  // namespace user

using namespace user;

LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(wnd);
    if (!w)
        return 0;
    ++sendDepth();
    LRESULT r = w->handleMessage(msg, wParam, lParam);
    --sendDepth();
    collectDestroyed();
    return r;
}

BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!isWindowHandle(wnd))
        return FALSE;
    userPost([=] {
        if (IsWindow(wnd))
            SendMessageA(wnd, msg, wParam, lParam);
    });
    return TRUE;
}

LRESULT DefWindowProcA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(wnd);
    if (!w)
        return 0;
    if (msg == WM_ERASEBKGND && w->kind() == Kind::Dialog)
        return static_cast<DialogWindow*>(w)->defaultMessage(msg, wParam, lParam);
    return w->Window::handleMessage(msg, wParam, lParam);
}

BOOL IsWindow(HWND wnd) { return isWindowHandle(wnd) ? TRUE : FALSE; }

BOOL DestroyWindow(HWND wnd) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    destroyWindow(*w);
    return TRUE;
}

HWND GetParent(HWND wnd) {
    Window* w = findWindow(wnd);
    if (!w)
        return nullptr;
    if (w->dialog())
        return w->dialog()->m_handle;
    // A top-level dialog's parent is its owner.
    return w->kind() == Kind::Dialog ? static_cast<DialogWindow*>(w)->m_owner : nullptr;
}

HWND GetDlgItem(HWND dlg, int id) {
    DialogWindow* d = findDialog(dlg);
    Window* c = d ? d->childById(id) : nullptr;
    return c ? c->m_handle : nullptr;
}

int GetDlgCtrlID(HWND wnd) {
    Window* w = findWindow(wnd);
    return w && w->dialog() ? w->m_id : 0;
}

int GetClassNameA(HWND wnd, LPSTR buf, int size) {
    Window* w = findWindow(wnd);
    return w ? copyText(w->cls(), buf, size) : 0;
}

LONG GetWindowStyle(HWND wnd) {
    Window* w = findWindow(wnd);
    return w ? LONG(w->m_style) : 0;
}

LONG GetWindowExStyle(HWND wnd) {
    Window* w = findWindow(wnd);
    return w ? LONG(w->m_exStyle) : 0;
}

BOOL SetWindowTextA(HWND wnd, LPCSTR text) {
    return findWindow(wnd) && SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND wnd, LPSTR buf, int size) {
    if (buf && size > 0)
        buf[0] = '\0';
    return int(SendMessageA(wnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthA(HWND wnd) { return int(SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dlg, id), text); }

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size) {
    return UINT(GetWindowTextA(GetDlgItem(dlg, id), buf, size));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    char text[16];
    std::snprintf(text, sizeof text, isSigned ? "%d" : "%u", isSigned ? int(value) : value);
    return SetDlgItemTextA(dlg, id, text);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dlg, id);
    if (!item)
        return 0;
    std::string text(size_t(GetWindowTextLengthA(item)) + 1, '\0');
    GetWindowTextA(item, text.data(), int(text.size()));
    const char* p = text.c_str();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*p))
        ++p;
    bool negative = false;
    if (isSigned && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + uint64_t(*p - '0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    while (blank(*p))
        ++p;
    if (*p)
        return 0;
    if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? UINT(0u - uint32_t(value)) : UINT(value);
}

UINT IsDlgButtonChecked(HWND dlg, int id) { return UINT(SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0)); }

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND b = GetDlgItem(dlg, id);
    if (!b)
        return FALSE;
    SendMessageA(b, BM_SETCHECK, check, 0);
    return TRUE;
}

BOOL ShowWindow(HWND wnd, int cmd) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    const BOOL was = w->visible() ? TRUE : FALSE;
    if (w->kind() == Kind::Dialog && !w->dialog()) {
        auto* d = static_cast<DialogWindow*>(w);
        // A dialog inside a control has no frame to minimise or restore: it is only shown.
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) {
            if (!w->visible())
                showDialog(*d);
            if (d->m_frame)
                d->m_frame->Iconize(true);
            return was;
        }
        if (cmd == SW_RESTORE && d->m_frame)
            d->m_frame->Iconize(false);
        if (cmd != SW_HIDE && !w->visible()) {
            showDialog(*d);
            return was;
        }
    }
    if (cmd == SW_HIDE)
        w->m_style &= ~WS_VISIBLE;
    else
        w->m_style |= WS_VISIBLE;
    if (bool(was) != w->visible())
        w->applyVisible();
    return was;
}

BOOL IsWindowVisible(HWND wnd) {
    for (Window* w = findWindow(wnd); w; w = w->dialog())
        if (!w->visible())
            return FALSE;
    return findWindow(wnd) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND wnd, BOOL enable) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = w->enabled() ? FALSE : TRUE;
    if (enable)
        w->m_style &= ~WS_DISABLED;
    else
        w->m_style |= WS_DISABLED;
    if (bool(wasDisabled) != !w->enabled())
        w->applyEnabled();
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND wnd) {
    Window* w = findWindow(wnd);
    return w && w->enabled() ? TRUE : FALSE;
}

BOOL IsIconic(HWND wnd) {
    DialogWindow* d = findDialog(wnd);
    return d && d->m_frame && d->m_frame->IsIconized() ? TRUE : FALSE;
}

BOOL GetClientRect(HWND wnd, LPRECT rect) {
    Window* w = findWindow(wnd);
    if (!w || !rect)
        return FALSE;
    *rect = {0, 0, w->m_rect.right - w->m_rect.left, w->m_rect.bottom - w->m_rect.top};
    return TRUE;
}

BOOL ClientToScreen(HWND wnd, LPPOINT point) {
    Window* w = findWindow(wnd);
    if (!w || !point)
        return FALSE;
    DialogWindow* d = w->kind() == Kind::Dialog ? static_cast<DialogWindow*>(w) : w->dialog();
    if (!d || !d->m_client)
        return FALSE;
    wxPoint origin = d->m_client->GetScreenPosition();
    point->x += origin.x + (d == w ? 0 : w->m_rect.left);
    point->y += origin.y + (d == w ? 0 : w->m_rect.top);
    return TRUE;
}

BOOL ScreenToClient(HWND wnd, LPPOINT point) {
    POINT origin{0, 0};
    if (!point || !ClientToScreen(wnd, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL GetWindowRect(HWND wnd, LPRECT rect) {
    Window* w = findWindow(wnd);
    if (!w || !rect)
        return FALSE;
    auto* d = w->kind() == Kind::Dialog ? static_cast<DialogWindow*>(w) : nullptr;
    if (d && d->m_frame) {
        wxRect r = d->m_frame->GetScreenRect();
        *rect = {r.x, r.y, r.x + r.width, r.y + r.height};
        return TRUE;
    }
    POINT origin{0, 0};
    if (!ClientToScreen(wnd, &origin))
        return FALSE;
    *rect = {origin.x, origin.y, origin.x + w->m_rect.right - w->m_rect.left,
             origin.y + w->m_rect.bottom - w->m_rect.top};
    return TRUE;
}

BOOL GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* placement) {
    Window* w = findWindow(wnd);
    if (!w || !placement)
        return FALSE;
    placement->flags = 0;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->showCmd = IsIconic(wnd) ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    if (w->dialog() || w->kind() != Kind::Dialog)
        placement->rcNormalPosition = w->m_rect;  // parent client coordinates
    else
        GetWindowRect(wnd, &placement->rcNormalPosition);
    return TRUE;
}

HWND SetFocus(HWND wnd) {
    HWND previous = GetFocus();
    Window* w = findWindow(wnd);
    if (!w)
        return nullptr;
    if (w->kind() == Kind::Dialog) {
        if (auto* d = static_cast<DialogWindow*>(w); d->m_client)
            d->m_client->SetFocus();
    } else if (w->m_native) {
        w->m_native->SetFocus();
    }
    return previous;
}

HWND GetFocus() {
    if (!userIsUiThread())
        return nullptr;
    return handleOfNative(wxWindow::FindFocus());
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
