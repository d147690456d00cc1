// The dialog manager's keys: Enter, Esc, Tab, arrow keys in an up-down's buddy, Alt+Space.
#include <wx/window.h>

#include "Controls.h"
#include "Dialog.h"
#include "Input.h"

namespace user {

namespace {

Window* defaultPushButton(DialogWindow& d) {
    for (auto& c : d.m_children)
        if (c->kind() == Kind::Button && (c->m_style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return c.get();
    return nullptr;
}

// The command of a button id as the dialog manager sends it; nothing when that button is
// there but disabled.
void sendCommand(DialogWindow& d, int id) {
    Window* b = d.childById(id);
    if (b && !b->enabled())
        return;
    SendMessageA(d.m_handle, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(b ? b->m_handle : nullptr));
}

void moveFocus(DialogWindow& d, HWND focus, int step) {
    std::vector<Window*> stops;
    for (auto& c : d.m_children)
        if ((c->m_style & WS_TABSTOP) && c->visible() && c->enabled() && c->m_native)
            stops.push_back(c.get());
    if (stops.empty())
        return;
    int at = -1;
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i]->m_handle == focus)
            at = int(i);
    const int n = int(stops.size());
    int next = at < 0 ? (step > 0 ? 0 : n - 1) : ((at + step) % n + n) % n;
    SetFocus(stops[size_t(next)]->m_handle);
}

}  // namespace

bool dialogKey(DialogWindow& d, HWND focus, UINT vk, bool shift, bool alt) {
    Window* f = d.childByHandle(focus);
    switch (vk) {
    case VK_RETURN:
        if (f && f->isPushButton()) {
            if (f->enabled())
                SendMessageA(f->m_handle, BM_CLICK, 0, 0);
            return true;
        }
        {
            Window* def = defaultPushButton(d);
            sendCommand(d, def ? def->m_id : IDOK);
        }
        return true;
    case VK_ESCAPE: sendCommand(d, IDCANCEL); return true;
    case VK_TAB:
        if (alt)
            return false;
        moveFocus(d, focus, shift ? -1 : 1);
        return true;
    case VK_UP:
    case VK_DOWN:
        if (Window* spin = f ? arrowKeyUpDown(d, f->m_handle) : nullptr) {
            upDownStep(*spin, vk == VK_UP ? 1 : -1);
            return true;
        }
        return false;
    case VK_SPACE:
        if (alt) {
            openSystemMenu(d.m_handle, 0, 0);
            return true;
        }
        return false;
    default: return false;
    }
}

}  // namespace user
