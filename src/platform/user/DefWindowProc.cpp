// The default window procedure: what a window does with a message its class leaves alone.
#include "Dialog.h"
#include "Input.h"

namespace user {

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

}  // namespace user

using namespace user;

LRESULT DefWindowProcA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(wnd);
    if (!w)
        return 0;
    if (msg == WM_ERASEBKGND && w->kind() == Kind::Dialog)
        return static_cast<DialogWindow*>(w)->defaultMessage(msg, wParam, lParam);
    return w->Window::handleMessage(msg, wParam, lParam);
}
