// The default window procedure: what a window does with a message its class leaves alone.
#include "Dialog.h"
#include "Input.h"

namespace user {

// A window with no message handling of its own sends every message straight to the defaults.
LRESULT Window::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return defWindowProc(msg, wParam, lParam);
}

LRESULT Window::defWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT:
        // A null text becomes empty; applyText then passes the new text to the native side.
        m_text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        applyText();
        return TRUE;
    // wParam is the buffer's size and lParam the buffer.
    case WM_GETTEXT: return copyText(m_text, reinterpret_cast<LPSTR>(lParam), int(wParam));
    case WM_GETTEXTLENGTH: return LRESULT(m_text.size());
    // Closing a plain window destroys it.
    case WM_CLOSE: DestroyWindow(m_handle); return 0;
    default: return 0;
    }
}

LRESULT DialogWindow::defWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Erasing uses the dialog manager's background painting. WM_SETICON returns whatever
    // setDialogIcon gives back.
    case WM_ERASEBKGND: return defaultMessage(msg, wParam, lParam);
    case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? m_bigIcon : m_smallIcon);
    case WM_SETICON:
        return reinterpret_cast<LRESULT>(
            setDialogIcon(*this, wParam, reinterpret_cast<HICON>(lParam)));
    case WM_SYSCOMMAND: systemCommand(*this, UINT(wParam)); return 0;
    default: return Window::defWindowProc(msg, wParam, lParam);
    }
}

}  // namespace user

using namespace user;

// An unknown handle gives 0.
LRESULT DefWindowProcA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(wnd);
    if (!w)
        return 0;
    return w->defWindowProc(msg, wParam, lParam);
}
