// What the toolkit really made of a control: its allocation and minimum size.
#pragma once

#include "kernel/WinTypes.h"

struct NativeGeometry {
    RECT allocation;  // in the dialog's client coordinates
    int minWidth;
    int minHeight;
};

// FALSE when wnd has no native widget of its own.
bool probeNative(HWND wnd, NativeGeometry* out);
// The system-menu popup or any other menu the toolkit shows is dismissed.
void closeOpenMenus();
