// The up-down control's two arrows, drawn with the toolkit's renderer (GTK has no such
// control at the template's size).
#pragma once

#include <chrono>
#include <functional>

#include <wx/timer.h>
#include <wx/window.h>

namespace user {

// Two arrow halves; step(+1) for the upper (or right) half, step(-1) for the other.
// Held down, an arrow repeats, with larger steps the longer it is held.
class UpDownView : public wxWindow {
public:
    UpDownView(wxWindow* parent, const wxRect& rect, bool horizontal,
               std::function<void(int)> step);

    // The operator presses half (+1 or -1), as a mouse button going down on it would, and
    // lets go.
    void press(int half);
    void release();
    // The pointer, held down, moves to client point pt: while it is off the pressed arrow,
    // the arrow shows raised and its repeats pause, as on the platform.
    void pointerAt(wxPoint pt);

private:
    void onPaint(wxPaintEvent&);
    void onMouse(wxMouseEvent&);
    void onRepeat(wxTimerEvent&);
    int halfAt(wxPoint pt) const;

    bool m_horizontal;
    int m_pressedHalf = 0;
    bool m_pointerOff = false;  // held, but the pointer is off the pressed arrow
    std::chrono::steady_clock::time_point m_pressedAt;
    wxTimer m_repeat;
    std::function<void(int)> m_step;
};

}  // namespace user
