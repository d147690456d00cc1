// What the rest of the library asks of the application object (WinApp.cpp).
#pragma once

#include "kernel/WinTypes.h"

namespace mfc {

// The application's caption for the library's messages (see CWinApp::m_pszAppName).
const char* appName();
// Registers the library's own strings that the program has not registered.
void registerLibraryStrings();
// The main window is going away: a running CWinApp::Run ends.
void mainWindowGone(HWND wnd);

}  // namespace mfc
