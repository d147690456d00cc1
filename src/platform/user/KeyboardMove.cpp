// The system menu's Move where no window manager moves windows: the keyboard moves the window.
// The arrows step it, Enter keeps the place, Esc puts it back; meanwhile no key reaches the
// window, and a click ends the move where the window is.
#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/frame.h>

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <memory>

#include "Dialog.h"
#include "Input.h"

namespace user {

namespace {

constexpr int MoveStep = 8;  // pixels per arrow key

class KeyboardMove final : public wxEventFilter {
public:
    KeyboardMove(HWND dlg, wxPoint from) : m_dlg(dlg), m_from(from) {
        wxEvtHandler::AddFilter(this);
    }
    ~KeyboardMove() override { wxEvtHandler::RemoveFilter(this); }
    KeyboardMove(const KeyboardMove&) = delete;
    KeyboardMove& operator=(const KeyboardMove&) = delete;

    HWND dialog() const { return m_dlg; }
    int FilterEvent(wxEvent& e) override;

private:
    void key(int code);

    HWND m_dlg;
    wxPoint m_from;  // where Esc puts the window back
};

std::unique_ptr<KeyboardMove> g_move;  // user-interface thread only

wxFrame* frameOf(HWND dlg) {
    DialogWindow* d = findDialog(dlg);
    return d ? d->m_frame : nullptr;
}

int KeyboardMove::FilterEvent(wxEvent& e) {
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_CHAR_HOOK) {
        key(static_cast<wxKeyEvent&>(e).GetKeyCode());
        return Event_Processed;
    }
    if (t == wxEVT_KEY_DOWN || t == wxEVT_KEY_UP || t == wxEVT_CHAR)
        return Event_Processed;
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_RIGHT_DOWN || t == wxEVT_MIDDLE_DOWN) {
        endKeyboardMove(m_dlg);
        return Event_Processed;
    }
    return Event_Skip;
}

void KeyboardMove::key(int code) {
    wxFrame* frame = frameOf(m_dlg);
    if (!frame) {
        endKeyboardMove(m_dlg);
        return;
    }
    const wxPoint at = frame->GetPosition();
    switch (code) {
    case WXK_LEFT: frame->Move(at.x - MoveStep, at.y); break;
    case WXK_RIGHT: frame->Move(at.x + MoveStep, at.y); break;
    case WXK_UP: frame->Move(at.x, at.y - MoveStep); break;
    case WXK_DOWN: frame->Move(at.x, at.y + MoveStep); break;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER: endKeyboardMove(m_dlg); break;
    case WXK_ESCAPE:
        frame->Move(m_from);
        endKeyboardMove(m_dlg);
        break;
    default: break;
    }
}

}  // namespace

bool windowManagerMoves() {
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if (display && GDK_IS_X11_DISPLAY(display))
        return gdk_x11_screen_supports_net_wm_hint(
                   gdk_display_get_default_screen(display),
                   gdk_atom_intern_static_string("_NET_WM_MOVERESIZE")) != FALSE;
#endif
    return true;
}

void beginKeyboardMove(DialogWindow& d) {
    if (!d.m_frame)
        return;
    g_move = std::make_unique<KeyboardMove>(d.m_handle, d.m_frame->GetPosition());
}

void endKeyboardMove(HWND dlg) {
    if (g_move && g_move->dialog() == dlg)
        g_move.reset();
}

}  // namespace user
