// Window positions: client and window rectangles, placement, and conversions between client
// and screen coordinates.
#include <wx/frame.h>

#include "Dialog.h"

using namespace user;

// The client rectangle always starts at 0,0 and takes only the size of m_rect. For example, m_rect
// {10, 20, 110, 70} gives {0, 0, 100, 50}.
BOOL GetClientRect(HWND wnd, LPRECT rect) {
    Window* w = findWindow(wnd);
    if (!w || !rect)
        return FALSE;
    *rect = {0, 0, w->m_rect.right - w->m_rect.left, w->m_rect.bottom - w->m_rect.top};
    return TRUE;
}

// Adds the screen position of the client area of the dialog that shows the window. For a control
// it also adds the control's offset in that client area. For example, with the client at (300,
// 200) and a control at left 10, top 5, the point (2, 3) becomes (312, 208). Fails when no dialog
// shows the window or that dialog has no client window.
BOOL ClientToScreen(HWND wnd, LPPOINT point) {
    Window* w = findWindow(wnd);
    if (!w || !point)
        return FALSE;
    DialogWindow* d = w->shownBy();
    if (!d || !d->m_client)
        return FALSE;
    wxPoint origin = d->m_client->GetScreenPosition();
    point->x += origin.x + (d == w ? 0 : w->m_rect.left);
    point->y += origin.y + (d == w ? 0 : w->m_rect.top);
    return TRUE;
}

// Maps the client origin to the screen and subtracts it, so it fails in the same cases as
// ClientToScreen.
BOOL ScreenToClient(HWND wnd, LPPOINT point) {
    POINT origin{0, 0};
    if (!point || !ClientToScreen(wnd, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// A dialog with a frame reports the frame's whole screen rectangle. Any other window reports its
// client origin on the screen plus the size of m_rect.
BOOL GetWindowRect(HWND wnd, LPRECT rect) {
    Window* w = findWindow(wnd);
    if (!w || !rect)
        return FALSE;
    DialogWindow* d = w->asDialog();
    if (d && d->m_frame) {
        wxRect r = d->m_frame->GetScreenRect();
        *rect = {r.x, r.y, r.x + r.width, r.y + r.height};
        return TRUE;
    }
    POINT origin{0, 0};
    if (!ClientToScreen(wnd, &origin))
        return FALSE;
    *rect = {origin.x, origin.y, origin.x + w->m_rect.right - w->m_rect.left,
             origin.y + w->m_rect.bottom - w->m_rect.top};
    return TRUE;
}

// The minimised and maximised positions are always reported as -1, -1.
BOOL GetWindowPlacement(HWND wnd, WINDOWPLACEMENT* placement) {
    Window* w = findWindow(wnd);
    if (!w || !placement)
        return FALSE;
    placement->flags = 0;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->showCmd = IsIconic(wnd) ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    // Children and plain windows keep m_rect, while a top-level dialog reports its screen
    // rectangle.
    if (w->parentDialog() || !w->asDialog())
        placement->rcNormalPosition = w->m_rect;  // parent client coordinates
    else
        GetWindowRect(wnd, &placement->rcNormalPosition);
    return TRUE;
}
