/*
 * Shares the dialog's window and panel rectangles, so any thread can ask for the panels to be
 * repainted.
 */
#include "ViewPanels.h"

#include "user/User.h"

VIEW_PANELS ViewPanels;

void InvalidateViewPanels() {
    HWND wnd = ViewPanels.hWnd.load(std::memory_order_acquire);
    if (wnd == nullptr)
        return;
    InvalidateRect(wnd, &ViewPanels.video, FALSE);
    InvalidateRect(wnd, &ViewPanels.graph, FALSE);
    InvalidateRect(wnd, &ViewPanels.zoom, FALSE);
}

void ForgetViewPanelsWindow(HWND wnd) {
    // Clears only if wnd is still stored, so a different window stored meanwhile stays.
    ViewPanels.hWnd.compare_exchange_strong(wnd, nullptr, std::memory_order_acq_rel);
}
