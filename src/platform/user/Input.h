// Keyboard and mouse input of dialogs: the dialog manager's key handling and the mouse
// hit-testing, shared by the toolkit's event handlers and the test seams.
#pragma once

#include "kernel/WinTypes.h"

namespace user {

class DialogWindow;

// A mouse message at client point (x, y) of dlg: hit-tested against its controls in Z order;
// the dialog gets it over its background or a transparent static.
void mouseInput(HWND dlg, UINT msg, int x, int y, UINT keys);
// A key pressed while focus has the focus; TRUE when the dialog manager used it.
bool dialogKey(DialogWindow& dlg, HWND focus, UINT vk, bool shift, bool alt);
// Opens the system menu as a popup at client point (x, y) of dlg.
void openSystemMenu(HWND dlg, int x, int y);
// The window's system menu goes with it.
void forgetSystemMenu(DialogWindow& dlg);
// The default handling of WM_SYSCOMMAND.
void systemCommand(DialogWindow& dlg, UINT command);
// Chooses a system-menu item (WM_SYSCOMMAND); FALSE when the menu has no such enabled item.
bool chooseSystemMenuItem(HWND dlg, UINT id);
// Whether a window manager moves windows (the system menu's Move hands the move to it).
bool windowManagerMoves();
// Moves dlg by the keyboard until Enter, Esc or a click; the move of dlg (if any) ends at
// once with endKeyboardMove, the window staying where it is.
void beginKeyboardMove(DialogWindow& dlg);
void endKeyboardMove(HWND dlg);

}  // namespace user
