// Test seams of the common dialogs: what a native file or colour dialog would have been
// given, and answers that stand in for the operator. User-interface thread.
#pragma once

#include <functional>
#include <string>

#include "kernel/WinTypes.h"

// What a native file dialog would have been given.
struct FileDialogRequest {
    BOOL open;  // TRUE: an open dialog; FALSE: a save dialog
    std::string title;
    std::string filter;  // the toolkit's form: "name|pattern|name|pattern"
    std::string initialFolder;
    std::string initialName;
    std::string defaultExtension;  // without the dot; empty for none
    DWORD flags;                   // OFN_*
};
// Stands in for every native file dialog until removed (NULL): answer returns IDOK with *path
// set to the chosen file, or IDCANCEL. The dialog's own steps then run as after the native
// dialog (default extension, overwrite question, current directory); after "No" to the
// overwrite question answer is asked again.
using FileDialogHook = std::function<int(const FileDialogRequest& request, std::string* path)>;
void afxSetFileDialogHook(FileDialogHook answer);

// What a native colour dialog would have been given.
struct ColorDialogRequest {
    COLORREF initial;        // 0x00BBGGRR; preselected only with CC_RGBINIT
    DWORD flags;             // CC_*
    COLORREF* customColors;  // the sixteen custom colours; answer may change them
};
// Stands in for every native colour dialog until removed (NULL): answer returns IDOK with
// *chosen set, or IDCANCEL.
using ColorDialogHook = std::function<int(const ColorDialogRequest& request, COLORREF* chosen)>;
void afxSetColorDialogHook(ColorDialogHook answer);
