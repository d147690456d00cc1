// The window manager's own entry points: start and end of the user-interface thread's
// toolkit, running work on that thread, and the seams through which tests drive the real
// windows along the same paths that real input takes.
#pragma once

#include <cstdint>
#include <functional>

#include "kernel/WinTypes.h"

// Starts the toolkit on the calling thread, which becomes the user-interface thread. FALSE
// when there is no display (the reason is then on standard error). Call once per process.
BOOL userInitialize(int argc, char** argv);
// Destroys every window left and ends the toolkit.
void userTerminate();
// TRUE on the user-interface thread.
BOOL userIsUiThread();

// Runs task on the user-interface thread from its event loop (a modal loop included), after
// the events already queued. Any thread.
void userPost(std::function<void()> task);
// Handles every pending event, repaint and posted task now; returns when none is left.
// User-interface thread.
void userProcessPending();

// Test seams: the same code that real input runs.
// A key pressed while wnd has the focus (VK_RETURN, VK_ESCAPE, VK_UP, VK_DOWN, VK_TAB, ...).
void userPressKey(HWND wnd, UINT vk);
// A mouse event at client point (x, y) of wnd: WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONDBLCLK, WM_RBUTTONDOWN; hit-tested as the platform does (a static without
// SS_NOTIFY is transparent, so its parent gets the event).
void userMouse(HWND wnd, UINT msg, int x, int y);
// Chooses the system-menu item id of wnd as the operator would (sends WM_SYSCOMMAND).
void userChooseSystemMenuItem(HWND wnd, UINT id);
// Presses the trackbar by a key or drags it to pos: sends what the real control sends.
void userTrackbarTo(HWND trackbar, int pos);
// Clicks an up-down control's upper (+1) or lower (-1) arrow.
void userUpDownClick(HWND updown, int delta);
// Types text into an edit as the operator would: the text is replaced and EN_CHANGE follows.
void userTypeText(HWND edit, const char* text);

// The dialog's software surface (0x00RRGGBB, top row first): what painting drew, without
// the native controls above it. FALSE for a window without one.
BOOL userGetSurface(HWND dlg, const uint32_t** pixels, int* width, int* height, int* stride);
// Writes what the screen shows of wnd (native controls included) as PNG.
BOOL userSaveWindowPng(HWND wnd, const char* path);

// The message box shown next: instead of showing it, calls answer with its text, caption and
// type and returns answer's result; cleared after one use. Tests use it to see start-up
// messages; NULL removes a pending hook.
using MessageBoxHook = std::function<int(const char* text, const char* caption, UINT type)>;
void userHookNextMessageBox(MessageBoxHook answer);

// Called with the dialog as each modal dialog has been created and shown; tests use it to
// drive dialogs that the code under test runs modally. NULL removes it.
using ModalDialogHook = std::function<void(HWND dlg)>;
void userSetModalDialogHook(ModalDialogHook hook);
