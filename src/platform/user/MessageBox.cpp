// Message boxes: the native modal message dialog, or the test hook in its place.
#include <wx/msgdlg.h>

#include <cstdio>

#include "NativeWindow.h"
#include "user/User.h"
#include "user/UserDriver.h"

namespace {
MessageBoxHook g_hook;  // user-interface thread only
}

void userHookNextMessageBox(MessageBoxHook answer) { g_hook = std::move(answer); }

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text)
        text = "";
    if (!caption)
        caption = "エラー";  // the platform's caption when none is given
    // One line for whoever watches the terminal (start-up errors before any window).
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    if (g_hook) {
        MessageBoxHook hook = std::move(g_hook);
        g_hook = nullptr;
        return hook(text, caption, type);
    }
    if (!userIsUiThread())
        return 0;
    long style = 0;
    switch (type & 0xF) {
    case MB_OKCANCEL: style = wxOK | wxCANCEL; break;
    case MB_YESNO: style = wxYES_NO; break;
    case MB_YESNOCANCEL: style = wxYES_NO | wxCANCEL; break;
    default: style = wxOK; break;
    }
    switch (type & 0xF0) {
    case MB_ICONHAND: style |= wxICON_ERROR; break;
    case MB_ICONQUESTION: style |= wxICON_QUESTION; break;
    case MB_ICONEXCLAMATION: style |= wxICON_WARNING; break;
    case MB_ICONASTERISK: style |= wxICON_INFORMATION; break;
    default: style |= wxICON_NONE; break;
    }
    wxMessageDialog box(userNativeWindow(owner), wxString::FromUTF8(text), wxString::FromUTF8(caption),
                        style | wxCENTRE);
    switch (box.ShowModal()) {
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_CANCEL:
        // Closing a box with only OK is its OK.
        return (type & 0xF) == MB_OK ? IDOK : IDCANCEL;
    default: return IDOK;
    }
}
