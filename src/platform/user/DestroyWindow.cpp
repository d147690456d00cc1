// Destroying windows as the platform does, and freeing their objects once no handler that
// might still use them runs.
#include <wx/frame.h>

#include <algorithm>

#include "App.h"
#include "Dialog.h"
#include "HandleTable.h"
#include "Input.h"
#include "NativeWindow.h"

namespace user {

namespace {

std::vector<std::unique_ptr<Window>> g_destroyed;  // freed when no handler runs
int g_depth = 0;

}  // namespace

int& sendDepth() { return g_depth; }

void collectDestroyed() {
    if (g_depth == 0)
        g_destroyed.clear();
}

void destroyWindow(Window& w) {
    const HWND wnd = w.m_handle;
    if (w.kind() == Kind::Dialog) {
        // Owned windows go first.
        for (HWND other : allWindows())
            if (DialogWindow* o = findDialog(other); o && o != &w && o->m_owner == wnd)
                destroyWindow(*o);
        auto& d = static_cast<DialogWindow&>(w);
        if (d.m_loop && !d.m_ended) {
            d.m_ended = true;
            endLoopIfEnded(wnd);
        }
    }
    // The window itself hears of it before its children.
    SendMessageA(wnd, WM_DESTROY, 0, 0);
    if (w.kind() == Kind::Dialog) {
        auto& d = static_cast<DialogWindow&>(w);
        d.m_destroying = true;
        for (auto& c : d.m_children)
            if (isWindowHandle(c->m_handle))
                destroyWindow(*c);
    }
    SendMessageA(wnd, WM_NCDESTROY, 0, 0);
    removeWindow(wnd);
    if (w.m_native)
        unmapNative(w.m_native);
    if (w.kind() == Kind::Dialog) {
        auto& d = static_cast<DialogWindow&>(w);
        unmapNative(d.m_client);
        forgetSystemMenu(d);
        if (d.m_frame) {
            d.m_frame->Hide();
            d.m_frame->Destroy();
        } else if (d.m_client && !(d.m_dialog && d.m_dialog->m_destroying)) {
            d.m_client->Destroy();
        }
        if (std::unique_ptr<DialogWindow> owned = releaseDialog(d))
            g_destroyed.push_back(std::move(owned));
        return;
    }
    // A control: its native widget goes now unless its dialog is going (the toolkit then
    // destroys it with the dialog).
    DialogWindow* d = w.dialog();
    if (d && !d->m_destroying) {
        if (w.m_native)
            w.m_native->Destroy();
        InvalidateRect(d->m_handle, &w.m_rect, TRUE);
        auto it = std::find_if(d->m_children.begin(), d->m_children.end(), [&](auto& p) { return p.get() == &w; });
        if (it != d->m_children.end()) {
            g_destroyed.push_back(std::move(*it));
            d->m_children.erase(it);
        }
    }
}

}  // namespace user

using namespace user;

BOOL DestroyWindow(HWND wnd) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    destroyWindow(*w);
    return TRUE;
}
