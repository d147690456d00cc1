// The window objects behind handles (see Window.h): lookup, the native widget's rectangle,
// visibility and state, and what any window tells about itself.
#include <wx/window.h>

#include "Dialog.h"
#include "HandleTable.h"
#include "user/Toolkit.h"

namespace user {

Window* findWindow(HWND wnd) {
    return userIsUiThread() ? lookupWindow(wnd) : nullptr;
}

DialogWindow* findDialog(HWND wnd) {
    Window* w = findWindow(wnd);
    return w ? w->asDialog() : nullptr;
}

void Window::applyRect() {
    if (m_native)
        m_native->SetSize(m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                          m_rect.bottom - m_rect.top);
    setPaintBounds(m_handle, m_rect);
}

void Window::applyVisible() {
    if (m_native)
        m_native->Show(visible());
    else if (m_dialog)
        InvalidateRect(m_dialog->m_handle, &m_rect, TRUE);
}

void Window::applyEnabled() {
    if (m_native)
        m_native->Enable(enabled());
}

}  // namespace user

using namespace user;

BOOL IsWindow(HWND wnd) {
    return isWindowHandle(wnd) ? TRUE : FALSE;
}

HWND GetParent(HWND wnd) {
    Window* w = findWindow(wnd);
    if (!w)
        return nullptr;
    if (w->parentDialog())
        return w->parentDialog()->m_handle;
    // A top-level dialog's parent is its owner.
    return w->owner();
}

int GetClassNameA(HWND wnd, LPSTR buf, int size) {
    Window* w = findWindow(wnd);
    return w ? copyText(w->cls(), buf, size) : 0;
}

LONG GetWindowStyle(HWND wnd) {
    Window* w = findWindow(wnd);
    return w ? LONG(w->m_style) : 0;
}

LONG GetWindowExStyle(HWND wnd) {
    Window* w = findWindow(wnd);
    return w ? LONG(w->m_exStyle) : 0;
}
