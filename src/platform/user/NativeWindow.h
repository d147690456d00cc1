// The map between toolkit windows and handles, both directions. User-interface thread.
#pragma once

#include "kernel/WinTypes.h"
#include "user/ModalWindows.h"  // userNativeWindow, the handle-to-native direction

namespace user {

// The handle of native or of the nearest window above it that has one.
HWND handleOfNative(const wxWindow* native);
void mapNative(wxWindow* native, HWND wnd);
void unmapNative(wxWindow* native);

}  // namespace user
