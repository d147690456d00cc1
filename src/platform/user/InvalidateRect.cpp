#include "HandleTable.h"
#include "Painting.h"
#include "user/User.h"

// Any thread: merged into the dialog's pending update under the handle table's lock; the
// first merge since the last repaint wakes the user-interface thread.
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase) {
    if (!wnd)
        return FALSE;
    const user::Invalidated result = user::invalidate(wnd, rect, erase != FALSE);
    if (result == user::Invalidated::MergedFirst)
        user::scheduleRepaint();
    return result == user::Invalidated::UnknownWindow ? FALSE : TRUE;
}
