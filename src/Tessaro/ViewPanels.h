// The main dialog's window and the client rectangles of its video, graph and zoom panels,
// through which the streaming thread asks for repainting.
#pragma once

#include <atomic>

#include "kernel/WinTypes.h"

struct VIEW_PANELS {
    // Stored by every paint while frames may be arriving, so it is atomic.
    std::atomic<HWND> hWnd{nullptr};
    // Written once by the dialog's set-up, before the graph can run; read-only afterwards.
    RECT video{};
    RECT graph{};
    RECT zoom{};
};

extern VIEW_PANELS ViewPanels;

// Invalidates video, graph and zoom in that order, without erasing. Any thread; nothing
// happens while the dialog has no window (a NULL window would mean every window).
void InvalidateViewPanels();
// Forgets wnd as the dialog's window when it is the one stored; called as it is destroyed.
void ForgetViewPanelsWindow(HWND wnd);
