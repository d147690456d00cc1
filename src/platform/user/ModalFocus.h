// What a modal window needs of the window layer: its default owner, and the focus it gives
// back when it has gone.
#pragma once

#include "kernel/WinTypes.h"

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
    ~ModalFocus();  // gone after it has closed
    ModalFocus(const ModalFocus&) = delete;
    ModalFocus& operator=(const ModalFocus&) = delete;

private:
    HWND m_focus;
    HWND m_topLevel;
};
