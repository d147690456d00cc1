// The dialog manager's keys: Enter, Esc, Tab, arrow keys in a group or an up-down's buddy,
// Alt+Space, Alt+F4.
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

// What the dialog manager may give the focus to: statics and group boxes never take it.
bool takesFocus(const Window& c) {
    if (!c.m_native || !c.visible() || !c.enabled() || c.kind() == Kind::Static)
        return false;
    return c.kind() != Kind::Button || (c.m_style & BS_TYPEMASK) != BS_GROUPBOX;
}

bool isRadio(const Window& c) {
    const DWORD type = c.m_style & BS_TYPEMASK;
    return c.kind() == Kind::Button && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// Tab into a radio group lands on its checked button, where there is one.
Window* checkedOfGroup(DialogWindow& d, Window& stop) {
    if (!isRadio(stop))
        return &stop;
    const auto [first, end] = d.groupAround(size_t(d.indexOf(&stop)));
    for (size_t i = first; i < end; ++i) {
        Window& c = *d.m_children[i];
        if (isRadio(c) && takesFocus(c) &&
            SendMessageA(c.m_handle, BM_GETCHECK, 0, 0) == BST_CHECKED)
            return &c;
    }
    return &stop;
}

// The next (step 1) or previous (-1) tab stop in template order after the focus, round the
// dialog. A stop that leads back to the focus is passed over: backwards from a checked radio
// the first stop met is its own group's, which would keep the focus where it is.
void moveFocus(DialogWindow& d, HWND focus, int step) {
    const int n = int(d.m_children.size());
    const Window* f = d.childByHandle(focus);
    int at = f ? d.indexOf(f) : (step > 0 ? -1 : n);
    for (int i = 0; i < n; ++i) {
        at = ((at + step) % n + n) % n;
        Window& c = *d.m_children[size_t(at)];
        if (!(c.m_style & WS_TABSTOP) || !takesFocus(c))
            continue;
        Window* to = checkedOfGroup(d, c);
        if (to == f)
            continue;
        SetFocus(to->m_handle);
        return;
    }
}

// An arrow key on a button: the focus goes to the next (step 1) or previous (-1) control of
// its group that can take it, round the group, and an automatic radio button it reaches is
// checked as by a click.
void moveInGroup(DialogWindow& d, const Window& from, int step) {
    const size_t at = size_t(d.indexOf(&from));
    const auto [first, end] = d.groupAround(at);
    const int n = int(end - first);
    for (int i = 1; i < n; ++i) {
        Window& c = *d.m_children[first + size_t(((int(at - first) + step * i) % n + n) % n)];
        if (!takesFocus(c))
            continue;
        const HWND to = c.m_handle;
        const bool check = (c.m_style & BS_TYPEMASK) == BS_AUTORADIOBUTTON && isRadio(c) &&
                           SendMessageA(to, BM_GETCHECK, 0, 0) != BST_CHECKED;
        SetFocus(to);
        if (check)
            SendMessageA(to, BM_CLICK, 0, 0);
        return;
    }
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
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (Window* spin =
                f && (vk == VK_UP || vk == VK_DOWN) ? arrowKeyUpDown(d, f->m_handle) : nullptr) {
            upDownStep(*spin, vk == VK_UP ? 1 : -1);
            return true;
        }
        // Buttons leave the arrows to the dialog manager; edits, lists and sliders use them.
        if (f && f->kind() == Kind::Button) {
            moveInGroup(d, *f, vk == VK_RIGHT || vk == VK_DOWN ? 1 : -1);
            return true;
        }
        // The toolkit's entry has no use for Up and Down and would let the window move the
        // focus by them.
        if (f && f->kind() == Kind::Edit && (vk == VK_UP || vk == VK_DOWN)) {
            editArrowKey(*f, vk);
            return true;
        }
        return false;
    case VK_SPACE:
        if (alt) {
            openSystemMenu(d.m_handle, 0, 0);
            return true;
        }
        return false;
    case VK_F4:
        // The system menu's Close, whose accelerator it is.
        if (alt) {
            SendMessageA(d.m_handle, WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        }
        return false;
    default: return false;
    }
}

}  // namespace user
