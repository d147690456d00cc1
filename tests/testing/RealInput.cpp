// Real input for tests: key presses and clicks through the display server's test extension,
// so that the toolkit, its grabs and its pop-up menus see them as they see the operator's.
#include <wx/uiaction.h>
#include <wx/window.h>

#include <gtk/gtk.h>

#include "user/ModalWindows.h"
#include "user/User.h"
#include "testing/UserDrivers.h"
#include "user/Toolkit.h"

namespace {

int toolkitKey(UINT vk) {
    switch (vk) {
    case VK_TAB: return WXK_TAB;
    case VK_RETURN: return WXK_RETURN;
    case VK_ESCAPE: return WXK_ESCAPE;
    case VK_SPACE: return WXK_SPACE;
    case VK_END: return WXK_END;
    case VK_HOME: return WXK_HOME;
    case VK_LEFT: return WXK_LEFT;
    case VK_UP: return WXK_UP;
    case VK_RIGHT: return WXK_RIGHT;
    case VK_DOWN: return WXK_DOWN;
    case VK_F4: return WXK_F4;
    default: break;
    }
    // Letters as the keys that type them.
    if (vk >= 'A' && vk <= 'Z')
        return int(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9')
        return int(vk);
    return 0;
}

}  // namespace

BOOL userRealKey(UINT vk, RealModifier modifier) {
    const int key = toolkitKey(vk);
    if (!key || !userIsUiThread())
        return FALSE;
    wxUIActionSimulator input;
    const int held = modifier == RealModifier::Alt     ? wxMOD_ALT
                     : modifier == RealModifier::Shift ? wxMOD_SHIFT
                                                       : wxMOD_NONE;
    return input.Char(key, held) ? TRUE : FALSE;
}

BOOL userRealMove(HWND wnd, int x, int y) {
    wxWindow* native = wnd ? userNativeWindow(wnd) : nullptr;
    if ((wnd && !native) || !userIsUiThread())
        return FALSE;
    if (!native) {
        // The toolkit's simulator scales a screen point by a window that may not be there:
        // the pointer is warped, which the display server reports as any other move.
        GdkDisplay* display = gdk_display_get_default();
        gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)),
                        gdk_display_get_default_screen(display), x, y);
        gdk_display_sync(display);
        userProcessPending();
        return TRUE;
    }
    wxUIActionSimulator input;
    if (!input.MouseMove(native->ClientToScreen(wxPoint(x, y))))
        return FALSE;
    userProcessPending();
    return TRUE;
}

BOOL userRealClick(HWND wnd, int x, int y, RealButton button) {
    // The pointer is there before the button goes down.
    if (!wnd || !userRealMove(wnd, x, y))
        return FALSE;
    wxUIActionSimulator input;
    return input.MouseClick(button == RealButton::Right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT)
               ? TRUE
               : FALSE;
}
