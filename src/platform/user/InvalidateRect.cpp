#include "HandleTable.h"
#include "kernel/WinUser.h"

// Any thread: merged into the dialog's pending update under the registry's lock.
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase) {
    if (!wnd)
        return FALSE;
    return user::invalidate(wnd, rect, erase != FALSE) ? TRUE : FALSE;
}
