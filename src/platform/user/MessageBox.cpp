// Message boxes: the toolkit's modal message dialog with the platform's icons, or the test hook
// in its place.
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>

#include <cstdio>

#include "user/ModalWindows.h"
#include "NativeWindow.h"
#include "user/User.h"
#include "user/Hooks.h"
#include "user/Toolkit.h"

namespace {
MessageBoxHook g_hook;  // user-interface thread only
}

void userHookNextMessageBox(MessageBoxHook answer) {
    g_hook = std::move(answer);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text)
        text = "";
    if (!caption)
        caption = "エラー";  // the platform's caption when none is given
    // One line for whoever watches the terminal (start-up errors before any window).
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
    // A box is a window of the user-interface thread, and the hook is that thread's: a box
    // asked for on another thread neither shows nor takes the answer meant for the next one.
    if (!userIsUiThread())
        return 0;
    if (g_hook) {
        MessageBoxHook hook = std::move(g_hook);
        g_hook = nullptr;
        return hook(text, caption, type);
    }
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
    default: break;  // no icon (the generic box would take wxICON_NONE for a wrong one)
    }
    // The toolkit's own generic box: the native one here shows no icon for any type.
    ModalFocus keep(owner);
    wxGenericMessageDialog box(userNativeWindow(owner), wxString::FromUTF8(text),
                               wxString::FromUTF8(caption), style | wxCENTRE);
    switch (box.ShowModal()) {
    case wxID_YES: return IDYES;
    case wxID_NO: return IDNO;
    case wxID_CANCEL:
        // Closing a box with only OK is its OK.
        return (type & 0xF) == MB_OK ? IDOK : IDCANCEL;
    default: return IDOK;
    }
}
