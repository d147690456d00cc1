// Destroying windows as the platform does, and freeing their objects once no handler that
// might still use them runs.
#include <wx/frame.h>

#include <algorithm>

#include "ToolkitSetup.h"
#include "Dialog.h"
#include "HandleTable.h"
#include "Input.h"
#include "NativeWindow.h"

namespace user {

namespace {

std::vector<std::unique_ptr<Window>> g_destroyed;  // freed when no handler runs
int g_depth = 0;

}  // namespace

int& sendDepth() {
    return g_depth;
}

void collectDestroyed() {
    if (g_depth == 0)
        g_destroyed.clear();
}

void deferFree(std::unique_ptr<Window> w) {
    g_destroyed.push_back(std::move(w));
}

void Window::destroy() {
    const HWND wnd = m_handle;
    SendMessageA(wnd, WM_DESTROY, 0, 0);
    SendMessageA(wnd, WM_NCDESTROY, 0, 0);
    removeWindow(wnd);
    if (m_native)
        unmapNative(m_native);
    // Its native widget goes now unless its dialog is going (the toolkit then destroys it
    // with the dialog).
    DialogWindow* d = parentDialog();
    if (d && !d->m_destroying) {
        if (m_native)
            m_native->Destroy();
        InvalidateRect(d->m_handle, &m_rect, TRUE);
        auto it = std::find_if(d->m_children.begin(), d->m_children.end(),
                               [&](auto& p) { return p.get() == this; });
        if (it != d->m_children.end()) {
            std::unique_ptr<Window> owned = std::move(*it);
            d->m_children.erase(it);
            deferFree(std::move(owned));
        }
    }
}

void DialogWindow::destroy() {
    const HWND wnd = m_handle;
    // Owned windows go first.
    for (HWND other : allWindows())
        if (DialogWindow* o = findDialog(other); o && o != this && o->m_owner == wnd)
            o->destroy();
    if (m_loop && !m_ended) {
        m_ended = true;
        endLoopIfEnded(wnd);
    }
    // The window itself hears of it before its children.
    SendMessageA(wnd, WM_DESTROY, 0, 0);
    m_destroying = true;
    for (auto& c : m_children)
        if (isWindowHandle(c->m_handle))
            c->destroy();
    SendMessageA(wnd, WM_NCDESTROY, 0, 0);
    removeWindow(wnd);
    if (m_native)
        unmapNative(m_native);
    unmapNative(m_client);
    forgetSystemMenu(*this);
    if (m_frame) {
        m_frame->Hide();
        m_frame->Destroy();
    } else if (m_client && !(m_dialog && m_dialog->m_destroying)) {
        m_client->Destroy();
    }
    if (std::unique_ptr<DialogWindow> owned = releaseDialog(*this))
        deferFree(std::move(owned));
}

}  // namespace user

using namespace user;

BOOL DestroyWindow(HWND wnd) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    w->destroy();
    return TRUE;
}
