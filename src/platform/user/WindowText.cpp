// A window's text: WM_SETTEXT and WM_GETTEXT behind the text calls.
#include <algorithm>
#include <cstring>

#include "Window.h"

namespace user {

// Copies at most size - 1 bytes and always terminates the result. For example, "hello" with size 4
// gives "hel" and returns 3. With a NULL buffer or a size of 0 or less, nothing is written and 0
// is returned.
int copyText(const std::string& text, LPSTR buf, int size) {
    if (!buf || size <= 0)
        return 0;
    const int n = std::min<int>(int(text.size()), size - 1);
    std::memcpy(buf, text.data(), size_t(n));
    buf[n] = '\0';
    return n;
}

}  // namespace user

using namespace user;

BOOL SetWindowTextA(HWND wnd, LPCSTR text) {
    // A NULL text is sent as an empty string. Success is a nonzero result of WM_SETTEXT.
    return findWindow(wnd) &&
                   SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""))
               ? TRUE
               : FALSE;
}

int GetWindowTextA(HWND wnd, LPSTR buf, int size) {
    // The buffer is emptied first, so it reads as an empty string even when the message writes
    // nothing.
    if (buf && size > 0)
        buf[0] = '\0';
    return int(SendMessageA(wnd, WM_GETTEXT, WPARAM(size), reinterpret_cast<LPARAM>(buf)));
}

int GetWindowTextLengthA(HWND wnd) {
    return int(SendMessageA(wnd, WM_GETTEXTLENGTH, 0, 0));
}
