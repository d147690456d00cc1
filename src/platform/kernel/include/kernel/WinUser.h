// Window-manager calls that layers below the dialog library need before the windows exist.
#pragma once

#include "kernel/WinTypes.h"

// Adds rect (the whole client area when NULL) to the window's pending update; the paint
// follows later on the user-interface thread. Any thread. A NULL window does nothing and
// gives FALSE.
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
// Queues the message for the window's thread. Any thread; FALSE for a handle that is no window.
BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Whether wnd is a window now. Any thread.
BOOL IsWindow(HWND wnd);
