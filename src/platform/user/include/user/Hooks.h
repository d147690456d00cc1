// The window layer's hook points: where a test stands in for the operator at a window the code
// under test opens modally. User-interface thread.
#pragma once

#include <functional>

#include "kernel/WinTypes.h"

// Called once each pop-up menu is open on the screen; tests operate it with real input from
// here. NULL removes it.
using PopupMenuHook = std::function<void()>;
void userSetPopupMenuHook(PopupMenuHook hook);

// The message box shown next: instead of showing it, calls answer with its text, caption and
// type and returns answer's result; cleared after one use. Tests use it to see start-up
// messages; NULL removes a pending hook.
using MessageBoxHook = std::function<int(const char* text, const char* caption, UINT type)>;
void userHookNextMessageBox(MessageBoxHook answer);

// Called with the dialog as each modal dialog has been created and shown; tests use it to
// drive dialogs that the code under test runs modally. NULL removes it.
using ModalDialogHook = std::function<void(HWND dlg)>;
void userSetModalDialogHook(ModalDialogHook hook);
