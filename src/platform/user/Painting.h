// The painting model: each dialog's client area is a persistent software surface; pending
// updates are painted on the user-interface thread through WM_ERASEBKGND and WM_PAINT, and
// what was painted is copied to the screen when the paint ends.
#pragma once

#include "kernel/WinTypes.h"

namespace user {

class DialogWindow;

// Asks the user-interface thread to paint the pending updates (any thread; called once per
// batch of invalidations).
void scheduleRepaint();
// Paints every dialog with a pending update now. User-interface thread.
void runRepaints();
// Paints dlg's pending update now (WM_PAINT). User-interface thread.
void paintNow(DialogWindow& dlg);
// Fills rgn-clipped dc with the dialog colour and draws the dialog's own statics into it.
void eraseDialog(DialogWindow& dlg, HDC dc);
// The background colour of dialogs, 0x00RRGGBB and as a COLORREF.
uint32_t dialogColour();
COLORREF dialogColorRef();
// Installs GetDC / ReleaseDC for windows.
void installWindowDcProvider();

}  // namespace user
