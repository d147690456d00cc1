// The dialog manager's default handling of a dialog's messages (DefDlgProcA).
#include "Dialog.h"
#include "Painting.h"

namespace user {

LRESULT DialogWindow::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return m_proc ? m_proc(m_handle, msg, wParam, lParam) : defaultMessage(msg, wParam, lParam);
}

LRESULT DialogWindow::defaultMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND: eraseDialog(*this, reinterpret_cast<HDC>(wParam)); return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(m_handle, &ps);
        EndPaint(m_handle, &ps);
        return 0;
    }
    case WM_CLOSE: {
        // The close box and Close give IDCANCEL, unless a disabled Cancel button forbids it.
        Window* cancel = childById(IDCANCEL);
        if (!cancel || cancel->enabled())
            SendMessageA(m_handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel ? cancel->m_handle : nullptr));
        return 0;
    }
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_QUERYDRAGICON: return 0;
    default: return Window::handleMessage(msg, wParam, lParam);
    }
}

}  // namespace user

using namespace user;

LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogWindow* d = findDialog(dlg);
    return d ? d->defaultMessage(msg, wParam, lParam) : 0;
}
