// Showing, hiding, enabling and minimising windows.
#include <wx/frame.h>

#include "Dialog.h"

using namespace user;

// Returns the visibility before the call.
BOOL ShowWindow(HWND wnd, int cmd) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    const BOOL was = w->visible() ? TRUE : FALSE;
    // Only a top-level dialog goes through showDialog and its frame.
    if (DialogWindow* d = w->asDialog(); d && !w->parentDialog()) {
        // A dialog inside a control has no frame to minimise or restore: it is only shown.
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) {
            // Minimising a hidden dialog shows it first, then iconises the frame.
            if (!w->visible())
                showDialog(*d);
            if (d->m_frame)
                d->m_frame->Iconize(true);
            return was;
        }
        if (cmd == SW_RESTORE && d->m_frame)
            d->m_frame->Iconize(false);
        // Showing a hidden dialog returns early, leaving the WS_VISIBLE change to showDialog.
        if (cmd != SW_HIDE && !w->visible()) {
            showDialog(*d);
            return was;
        }
    }
    // Other cases only flip WS_VISIBLE, and applyVisible runs only when visibility actually
    // changed.
    if (cmd == SW_HIDE)
        w->m_style &= ~WS_VISIBLE;
    else
        w->m_style |= WS_VISIBLE;
    if (bool(was) != w->visible())
        w->applyVisible();
    return was;
}

BOOL IsWindowVisible(HWND wnd) {
    // Visible only if the window and every parent dialog above it are visible.
    for (Window* w = findWindow(wnd); w; w = w->parentDialog())
        if (!w->visible())
            return FALSE;
    // An unknown handle skips the loop, so this check keeps it from counting as visible.
    return findWindow(wnd) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND wnd, BOOL enable) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    const BOOL wasDisabled = w->enabled() ? FALSE : TRUE;
    if (enable)
        w->m_style &= ~WS_DISABLED;
    else
        w->m_style |= WS_DISABLED;
    // applyEnabled runs only when the enabled state changed.
    if (bool(wasDisabled) != !w->enabled())
        w->applyEnabled();
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND wnd) {
    Window* w = findWindow(wnd);
    return w && w->enabled() ? TRUE : FALSE;
}

BOOL IsIconic(HWND wnd) {
    // Only a dialog with a frame can be iconic.
    DialogWindow* d = findDialog(wnd);
    return d && d->m_frame && d->m_frame->IsIconized() ? TRUE : FALSE;
}
