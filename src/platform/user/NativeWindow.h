// Internal to the window layer's implementation (user/ and mfc/ sources only): the toolkit
// window behind a handle, for the native common dialogs and the property frame.
#pragma once

#include "kernel/WinTypes.h"

class wxWindow;

// The toolkit window of wnd (a dialog's top-level window, a native control), NULL for a
// handle that is stale, unknown or has no toolkit window of its own.
wxWindow* userNativeWindow(HWND wnd);
// The owner a dialog opened with no parent uses: the active modal dialog, else the
// application's main window, else NULL.
HWND userDefaultOwner();
