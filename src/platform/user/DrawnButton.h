// Controls that GTK cannot draw at their template size, drawn by us with the toolkit's
// renderer: push-like check boxes and radios, and the up-down control's two arrows.
#pragma once

#include <functional>

#include <wx/window.h>

#include "kernel/WinTypes.h"

namespace user {

// A button face with a centred caption; looks pressed while pressed() says so.
class PushLikeView : public wxWindow {
public:
    PushLikeView(wxWindow* parent, const wxRect& rect, bool clientEdge, std::function<bool()> pressed,
                 std::function<void()> click);
    void setCaption(const wxString& caption);

private:
    void onPaint(wxPaintEvent&);
    void onMouse(wxMouseEvent&);
    void onKey(wxKeyEvent&);

    wxString m_caption;
    bool m_clientEdge;
    bool m_tracking = false;  // the mouse button went down on us and is still down
    std::function<bool()> m_pressed;
    std::function<void()> m_click;
};

// Two arrow halves; step(+1) for the upper (or right) half, step(-1) for the other.
class UpDownView : public wxWindow {
public:
    UpDownView(wxWindow* parent, const wxRect& rect, bool horizontal, std::function<void(int)> step);

private:
    void onPaint(wxPaintEvent&);
    void onMouse(wxMouseEvent&);
    int halfAt(wxPoint pt) const;

    bool m_horizontal;
    int m_pressedHalf = 0;
    std::function<void(int)> m_step;
};

// Draws a sunken edge of the given width (1: static edge, 2: client edge) inside rect.
void drawSunkenEdge(HDC dc, RECT rect, int width);

}  // namespace user
