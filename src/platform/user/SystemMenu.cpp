// Menus: the window's system menu with its default items and the program's own, opened as a
// popup (GTK gives programs no title-bar menu); choosing an item sends WM_SYSCOMMAND.
#include <wx/frame.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ClientArea.h"
#include "Dialog.h"
#include "Input.h"
#include "kernel/ObjectTable.h"
#include "user/Hooks.h"
#include "user/Toolkit.h"

namespace user {

namespace {

struct MenuItem {
    UINT flags;
    UINT id;  // 0 for a separator
    std::string text;
};

struct Menu {
    HWND window;
    std::vector<MenuItem> items;
};

// Menu handles start apart from window handles. A menu's items are used on the
// user-interface thread only.
constexpr uintptr_t FirstMenu = 0x20010;
kernel::ObjectTable<std::unique_ptr<Menu>> g_menus(FirstMenu);
PopupMenuHook g_popupHook;  // user-interface thread only

Menu* findMenu(HMENU menu) {
    return g_menus.find(reinterpret_cast<uintptr_t>(menu));
}

std::vector<MenuItem> defaultItems(DWORD style) {
    std::vector<MenuItem> items;
    const bool sizes = style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME);
    if (sizes)
        items.push_back({MF_STRING | MF_GRAYED, SC_RESTORE, "元のサイズに戻す(&R)"});
    items.push_back({MF_STRING, SC_MOVE, "移動(&M)"});
    if (style & WS_THICKFRAME)
        items.push_back({MF_STRING, SC_SIZE, "サイズ変更(&S)"});
    if (style & WS_MINIMIZEBOX)
        items.push_back({MF_STRING, SC_MINIMIZE, "最小化(&N)"});
    if (style & WS_MAXIMIZEBOX)
        items.push_back({MF_STRING, SC_MAXIMIZE, "最大化(&X)"});
    if (sizes)
        items.push_back({MF_SEPARATOR, 0, ""});
    items.push_back({MF_STRING, SC_CLOSE, "閉じる(&C)\tAlt+F4"});
    return items;
}

Menu* systemMenu(DialogWindow& d) {
    if (!(d.m_style & WS_SYSMENU))
        return nullptr;
    if (!d.m_systemMenu)
        d.m_systemMenu = reinterpret_cast<HMENU>(
            g_menus.add(std::make_unique<Menu>(Menu{d.m_handle, defaultItems(d.m_style)})));
    return findMenu(d.m_systemMenu);
}

}  // namespace

void forgetSystemMenu(DialogWindow& d) {
    endKeyboardMove(d.m_handle);
    if (d.m_systemMenu)
        g_menus.remove(reinterpret_cast<uintptr_t>(d.m_systemMenu));
    d.m_systemMenu = nullptr;
}

void openSystemMenu(HWND dlg, int x, int y) {
    DialogWindow* d = findDialog(dlg);
    Menu* m = d ? systemMenu(*d) : nullptr;
    if (!m || !d->m_client)
        return;
    // The toolkit takes item ids below 0x7FFF only, and the system commands (SC_MOVE 0xF010,
    // ...) lie above that: the popup numbers its items from FirstPopupId on, and the number
    // chosen gives back the command, which keeps its value for WM_SYSCOMMAND.
    constexpr int FirstPopupId = wxID_HIGHEST + 1;
    constexpr int LastPopupId = 0x7FFE;
    std::vector<UINT> commands;  // by popup id - FirstPopupId
    wxMenu popup;
    for (const MenuItem& item : m->items) {
        if (item.flags & MF_SEPARATOR) {
            popup.AppendSeparator();
            continue;
        }
        const int popupId = FirstPopupId + int(commands.size());
        if (popupId > LastPopupId)
            break;
        commands.push_back(item.id);
        wxMenuItem* added = popup.Append(popupId, wxString::FromUTF8(item.text));
        added->Enable(!(item.flags & (MF_GRAYED | MF_DISABLED)));
    }
    if (g_popupHook) {
        popup.Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& e) {
            e.Skip();
            // From the menu's loop once the opening is done: the menu takes the keyboard
            // only after it is mapped.
            userPost([] {
                gdk_display_sync(gdk_display_get_default());
                PopupMenuHook hook = g_popupHook;  // a copy: the hook may replace itself
                if (hook)
                    hook();
            });
        });
    }
    const int chosen = d->m_client->GetPopupMenuSelectionFromUser(popup, wxPoint(x, y));
    if (chosen >= FirstPopupId && chosen < FirstPopupId + int(commands.size()))
        chooseSystemMenuItem(dlg, commands[size_t(chosen - FirstPopupId)]);
}

bool chooseSystemMenuItem(HWND dlg, UINT id) {
    DialogWindow* d = findDialog(dlg);
    Menu* m = d ? systemMenu(*d) : nullptr;
    if (!m)
        return false;
    for (const MenuItem& item : m->items)
        if (item.id == id && !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) {
            SendMessageA(dlg, WM_SYSCOMMAND, id, 0);
            return true;
        }
    return false;
}

void systemCommand(DialogWindow& d, UINT command) {
    // The low four bits are the system's own.
    switch (command & 0xFFF0) {
    case SC_CLOSE: SendMessageA(d.m_handle, WM_CLOSE, 0, 0); break;
    case SC_MOVE:
        if (d.m_frame && windowManagerMoves()) {
            // The window manager moves the window from where the pointer is.
            wxPoint at = wxGetMousePosition();
            gtk_window_begin_move_drag(GTK_WINDOW(d.m_frame->GetHandle()), 1, at.x, at.y,
                                       GDK_CURRENT_TIME);
        } else {
            // Without one the toolkit would drag the window with the pointer alone, while
            // the keys went on to the dialog.
            beginKeyboardMove(d);
        }
        break;
    case SC_MINIMIZE:
        if (d.m_frame)
            d.m_frame->Iconize(true);
        break;
    case SC_MAXIMIZE:
        if (d.m_frame)
            d.m_frame->Maximize(true);
        break;
    case SC_RESTORE:
        if (d.m_frame) {
            d.m_frame->Iconize(false);
            d.m_frame->Maximize(false);
        }
        break;
    default: break;
    }
}

}  // namespace user

using namespace user;

HMENU GetSystemMenu(HWND wnd, BOOL revert) {
    DialogWindow* d = findDialog(wnd);
    if (!d)
        return nullptr;
    Menu* m = systemMenu(*d);
    if (revert) {
        if (m)
            m->items = defaultItems(d->m_style);
        return nullptr;
    }
    return m ? d->m_systemMenu : nullptr;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    Menu* m = findMenu(menu);
    if (!m)
        return FALSE;
    if (flags & MF_SEPARATOR)
        m->items.push_back({flags, 0, ""});
    else
        m->items.push_back({flags, UINT(id), text ? text : ""});
    return TRUE;
}

int GetMenuItemCount(HMENU menu) {
    Menu* m = findMenu(menu);
    return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos) {
    Menu* m = findMenu(menu);
    if (!m || pos < 0 || size_t(pos) >= m->items.size())
        return UINT(-1);
    return m->items[size_t(pos)].id;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buf, int size, UINT flags) {
    Menu* m = findMenu(menu);
    if (!m)
        return 0;
    const MenuItem* found = nullptr;
    if (flags & MF_BYPOSITION) {
        if (item < m->items.size())
            found = &m->items[item];
    } else {
        for (const MenuItem& i : m->items)
            if (i.id == item && !(i.flags & MF_SEPARATOR))
                found = &i;
    }
    if (!found)
        return 0;
    if (!buf || size <= 0)
        return int(found->text.size());
    return copyText(found->text, buf, size);
}

void userSetPopupMenuHook(PopupMenuHook hook) {
    g_popupHook = std::move(hook);
}
