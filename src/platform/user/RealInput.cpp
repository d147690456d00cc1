// Real input for tests: key presses and clicks through the display server's test extension,
// so that the toolkit, its grabs and its pop-up menus see them as they see the operator's.
#include <wx/uiaction.h>
#include <wx/window.h>

#include "NativeWindow.h"
#include "user/User.h"
#include "user/UserDriver.h"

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
    return input.Char(key, modifier == RealModifier::Alt ? wxMOD_ALT : wxMOD_NONE) ? TRUE : FALSE;
}

BOOL userRealClick(HWND wnd, int x, int y, RealButton button) {
    wxWindow* native = userNativeWindow(wnd);
    if (!native || !userIsUiThread())
        return FALSE;
    wxUIActionSimulator input;
    if (!input.MouseMove(native->ClientToScreen(wxPoint(x, y))))
        return FALSE;
    userProcessPending();  // the pointer is there before the button goes down
    return input.MouseClick(button == RealButton::Right ? wxMOUSE_BTN_RIGHT : wxMOUSE_BTN_LEFT) ? TRUE : FALSE;
}
