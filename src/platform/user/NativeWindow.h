// The map between toolkit windows and handles, both directions. User-interface thread.
#pragma once

#include "kernel/WinTypes.h"

class wxWindow;

// The toolkit window of wnd (a dialog's top-level window, a native control), NULL for a
// handle that is stale, unknown or has no toolkit window of its own.
wxWindow* userNativeWindow(HWND wnd);

namespace user {

// The handle of native or of the nearest window above it that has one.
HWND handleOfNative(const wxWindow* native);
void mapNative(wxWindow* native, HWND wnd);
void unmapNative(wxWindow* native);

}  // namespace user
