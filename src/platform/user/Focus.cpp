// The keyboard focus.
#include "ClientArea.h"
#include "Dialog.h"
#include "NativeWindow.h"
#include "user/Toolkit.h"

namespace user {

void Window::takeFocus() {
    if (m_native)
        m_native->SetFocus();
}

void DialogWindow::takeFocus() {
    if (m_client)
        m_client->SetFocus();
}

}  // namespace user

using namespace user;

HWND SetFocus(HWND wnd) {
    HWND previous = GetFocus();
    Window* w = findWindow(wnd);
    if (!w)
        return nullptr;
    w->takeFocus();
    return previous;
}

HWND GetFocus() {
    if (!userIsUiThread())
        return nullptr;
    return handleOfNative(wxWindow::FindFocus());
}
