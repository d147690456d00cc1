#include "kernel/WinUser.h"

// No window exists below the dialog library: there is nothing to update yet.
BOOL InvalidateRect(HWND wnd, const RECT* rect, BOOL erase)
{
    return wnd != nullptr ? TRUE : FALSE;
}
