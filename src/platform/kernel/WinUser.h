// Window-manager calls that layers below the dialog library need before the windows exist.
#pragma once

#include "kernel/WinTypes.h"

// Adds rect (the whole client area when NULL) to the window's pending update; the paint
// follows later on the user-interface thread. Any thread. A NULL window does nothing and
// gives FALSE.
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase);
