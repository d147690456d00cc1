// What the class library's native modal windows (the common dialogs) need of the window
// layer: the toolkit window to own them, the default owner, and the focus given back.
#pragma once

#include "kernel/WinTypes.h"

class wxWindow;

// The toolkit window of wnd (a dialog's top-level window, a native control), NULL for a
// handle that is stale, unknown or has no toolkit window of its own.
wxWindow* userNativeWindow(HWND wnd);

// The owner a dialog opened with no parent uses: the active modal dialog, else the
// application's main window, else NULL.
HWND userDefaultOwner();

// Kept across a modal window (a dialog box, a message box, the property frame, a common
// dialog): the control that had the keyboard when the modal window opened has it again once
// the modal window has gone, and its top-level window (else the owner's) is active again, as
// the platform's dialog manager gives the focus back when its dialog is reactivated.
// User-interface thread.
class ModalFocus {
public:
    explicit ModalFocus(HWND owner);  // made before the modal window of owner opens
    ~ModalFocus();                    // gone after it has closed
    ModalFocus(const ModalFocus&) = delete;
    ModalFocus& operator=(const ModalFocus&) = delete;

private:
    HWND m_focus;
    HWND m_topLevel;
};
