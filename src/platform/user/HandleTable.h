// Window handles: a handle is a number never issued twice, looked up in one table under one
// lock, so a stale handle is refused without touching freed memory, from any thread. The
// same lock guards each dialog's pending update, which InvalidateRect merges into from any
// thread.
#pragma once

#include <vector>

#include "UpdateRegion.h"
#include "kernel/WinTypes.h"

namespace user {

class Window;

// Enters w under a fresh handle. paintTarget is the dialog whose surface shows w (NULL for a
// new dialog: itself); bounds is w's rectangle in that dialog's client coordinates.
HWND addWindow(Window* w, HWND paintTarget, const RECT& bounds);
void removeWindow(HWND wnd);
// w moved: its rectangle in its paint target's coordinates.
void setPaintBounds(HWND wnd, const RECT& bounds);

bool isWindowHandle(HWND wnd);   // any thread
Window* lookupWindow(HWND wnd);  // user-interface thread
std::vector<HWND> allWindows();  // in creation order

// What merging an invalid rectangle did: nothing (an unknown handle), or merged it, the
// first time since the last takeDirtyDialogs (the caller then wakes the painter once).
enum class Invalidated { UnknownWindow, Merged, MergedFirst };
// Any thread: merges rect (wnd's client coordinates; NULL for all of wnd) into the pending
// update of the dialog that shows wnd.
Invalidated invalidate(HWND wnd, const RECT* rect, bool erase);
// Takes and clears the pending update of dlg; FALSE when there is none.
bool takeUpdate(HWND dlg, PendingUpdate& out);
// Removes rect (NULL: everything) of dlg's pending update.
void validate(HWND dlg, const RECT* rect);
bool hasUpdate(HWND dlg);
// Dialogs with a pending update; clears the "repaint scheduled" mark so that the next
// invalidation reports MergedFirst again.
std::vector<HWND> takeDirtyDialogs();

}  // namespace user
