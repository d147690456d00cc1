// The window objects behind handles. Only the user-interface thread creates, reads or
// destroys them; other threads reach a window through the handle table (HandleTable.h) only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "user/User.h"

class wxWindow;

namespace user {

enum class Kind { Dialog, Button, Edit, Static, ComboBox, UpDown, Trackbar };

class DialogWindow;

class Window {
public:
    Window(Kind kind, std::string cls) : m_kind(kind), m_cls(std::move(cls)) {}
    virtual ~Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Builds the native widget (or nothing, for what is drawn into the surface) in dlg's
    // client area; m_handle, m_rect and the styles are set already.
    virtual void create(DialogWindow& dlg) {}
    // Draws what this window shows on its dialog's surface (clipped dc, dialog coordinates).
    virtual void paintSurface(HDC dc) {}
    // A mouse message hit this window (only windows that are hit-opaque get them).
    virtual void mouse(UINT msg) {}

    // The class's window procedure: what SendMessageA does with a message for this window.
    virtual LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    // The default window procedure (DefWindowProcA) for this kind of window.
    virtual LRESULT defWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
    // Destroys the window and its children as the platform does (WM_DESTROY to the parent
    // first); the object is freed once no handler runs.
    virtual void destroy();
    // This window as a dialog; NULL for a control.
    virtual DialogWindow* asDialog() { return nullptr; }
    // The dialog whose surface shows this window: the dialog itself, or a control's parent.
    virtual DialogWindow* shownBy() { return m_dialog; }
    // A top-level window's owner; NULL for a control.
    virtual HWND owner() const { return nullptr; }
    // Gives this window the keyboard focus.
    virtual void takeFocus();
    // Moves the native widget to m_rect (after a change of the rectangle).
    virtual void applyRect();
    // The text a control shows changed programmatically (WM_SETTEXT).
    virtual void applyText() {}
    virtual void applyVisible();
    virtual void applyEnabled();
    // Enter on this control clicks it (push buttons only).
    virtual bool isPushButton() const { return false; }
    // A static drawn into its dialog's surface during erasing.
    virtual bool drawnIntoSurface() const { return false; }
    // Receives mouse messages itself when hit (a static with SS_NOTIFY).
    virtual bool hitOpaque() const { return m_native != nullptr; }

    Kind kind() const { return m_kind; }
    const std::string& cls() const { return m_cls; }
    // The dialog this window is a control of; NULL for a dialog without a parent.
    DialogWindow* parentDialog() const { return m_dialog; }
    bool visible() const { return (m_style & WS_VISIBLE) != 0; }
    bool enabled() const { return (m_style & WS_DISABLED) == 0; }

    HWND m_handle = nullptr;
    int m_id = 0;
    DWORD m_style = 0;
    DWORD m_exStyle = 0;
    RECT m_rect{};  // in the parent's client coordinates, pixels
    std::string m_text;
    DialogWindow* m_dialog = nullptr;  // the parent dialog (controls, child dialogs)
    wxWindow* m_native = nullptr;      // owned by the toolkit's window tree

protected:
    Kind m_kind;
    std::string m_cls;
};

// The window of a handle on the user-interface thread; NULL for a stale or unknown one.
Window* findWindow(HWND wnd);
DialogWindow* findDialog(HWND wnd);
template <class T>
T* findAs(HWND wnd, Kind kind) {
    Window* w = findWindow(wnd);
    return w && w->kind() == kind ? static_cast<T*>(w) : nullptr;
}

// Queues w, destroyed, to be freed once no handler runs.
void deferFree(std::unique_ptr<Window> w);

// Sends WM_COMMAND (id, code) with the control's handle to the control's parent.
void notifyParent(Window& control, UINT code);
// Sends WM_HSCROLL / WM_VSCROLL (code, pos) with the control's handle to its parent.
void scrollParent(Window& control, UINT msg, UINT code, int pos);

// Copies text into buf of size bytes, cut to size - 1 and terminated; returns the bytes
// copied (0 for no buffer).
int copyText(const std::string& text, LPSTR buf, int size);

// Dialog units of dlg's font to pixels.
int dialogUnitsX(const DialogWindow& dlg, int du);
int dialogUnitsY(const DialogWindow& dlg, int du);

}  // namespace user
