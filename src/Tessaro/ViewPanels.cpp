#include "ViewPanels.h"

#include "kernel/WinUser.h"

VIEW_PANELS ViewPanels;

void InvalidateViewPanels()
{
    HWND wnd = ViewPanels.hWnd.load(std::memory_order_acquire);
    InvalidateRect(wnd, &ViewPanels.video, FALSE);
    InvalidateRect(wnd, &ViewPanels.graph, FALSE);
    InvalidateRect(wnd, &ViewPanels.zoom, FALSE);
}
