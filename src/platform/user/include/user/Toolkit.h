// The toolkit under the window manager: its start and end, the user-interface thread, and
// running work on that thread.
#pragma once

#include <functional>

#include "kernel/WinTypes.h"

// The program's name: the prefix of the layer's messages on standard error, and the toolkit's
// application name when the program was given no arguments. Set before userInitialize;
// without it, the last part of argv[0] is used.
void userSetApplicationName(const char* name);
// Starts the toolkit on the calling thread, which becomes the user-interface thread. FALSE
// when there is no display (the reason is then on standard error). Call once per process.
BOOL userInitialize(int argc, char** argv);
// Where a failed assertion of the toolkit goes: to hook (with the place in the toolkit's source
// and what failed) when one is set, else one line on standard error; either way the program
// goes on. userInitialize installs this in the toolkit; NULL removes the hook. Returns the
// hook it replaces. Any thread.
using ToolkitAssertHook = std::function<void(const char* where, const char* what)>;
ToolkitAssertHook userSetToolkitAssertHook(ToolkitAssertHook hook);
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
