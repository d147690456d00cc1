// Sending and posting messages, and the notifications controls send their dialog.
#include "ToolkitSetup.h"
#include "Dialog.h"
#include "HandleTable.h"
#include "user/Toolkit.h"

namespace user {

// Sends the dialog a WM_COMMAND at once, with the control's id in the low word, the notification
// code in the high word and the control's handle as lParam; a control with no parent dialog
// notifies no one.
void notifyParent(Window& control, UINT code) {
    if (DialogWindow* d = control.parentDialog())
        SendMessageA(d->m_handle, WM_COMMAND, MAKEWPARAM(control.m_id, code),
                     reinterpret_cast<LPARAM>(control.m_handle));
}

// Same shape as notifyParent for scroll messages; MAKEWPARAM keeps only the low 16 bits of pos.
void scrollParent(Window& control, UINT msg, UINT code, int pos) {
    if (DialogWindow* d = control.parentDialog())
        SendMessageA(d->m_handle, msg, MAKEWPARAM(code, pos),
                     reinterpret_cast<LPARAM>(control.m_handle));
}

}  // namespace user

using namespace user;

// An unknown handle answers 0 without calling anything.
LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Window* w = findWindow(wnd);
    if (!w)
        return 0;
    ++sendDepth();
    LRESULT r = w->handleMessage(msg, wParam, lParam);
    --sendDepth();
    // Runs after every send, once the depth has come back down.
    collectDestroyed();
    return r;
}

// The handle is checked now and again when the posted call runs, since the window may be destroyed
// in between; TRUE means only that the call was queued.
BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!isWindowHandle(wnd))
        return FALSE;
    userPost([=] {
        if (IsWindow(wnd))
            SendMessageA(wnd, msg, wParam, lParam);
    });
    return TRUE;
}
