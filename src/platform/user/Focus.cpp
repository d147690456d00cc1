// The keyboard focus.
#include "ClientArea.h"
#include "Dialog.h"
#include "NativeWindow.h"
#include "user/UserDriver.h"

using namespace user;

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
