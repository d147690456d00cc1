// Mouse hit-testing over a dialog's client area, as the platform does it: controls in Z
// order (template order), statics without SS_NOTIFY and group boxes transparent.
#include "Dialog.h"
#include "Input.h"

namespace user {

void mouseInput(HWND dlg, UINT msg, int x, int y, UINT keys) {
    DialogWindow* d = findDialog(dlg);
    if (!d)
        return;
    const POINT pt{x, y};
    for (auto& c : d->m_children) {
        if (!c->visible() || !PtInRect(&c->m_rect, pt) || !c->hitOpaque())
            continue;
        if (c->enabled())
            c->mouse(msg);
        return;
    }
    SendMessageA(dlg, msg, keys, MAKELPARAM(x, y));
    // The window's menu on a right click on its background.
    if (msg == WM_RBUTTONUP && IsWindow(dlg))
        openSystemMenu(dlg, x, y);
}

}  // namespace user
