// A push-like check box or radio: GTK cannot draw one at its template size, so we draw it
// with the toolkit's renderer.
#pragma once

#include <functional>

#include <wx/window.h>

typedef struct _GtkWidget GtkWidget;

namespace user {

// A button face with a centred caption; looks pressed while pressed() says so.
class PushLikeView : public wxWindow {
public:
    PushLikeView(wxWindow* parent, const wxRect& rect, bool clientEdge,
                 std::function<bool()> pressed, std::function<void()> click);
    void setCaption(const wxString& caption);

private:
    void onPaint(wxPaintEvent&);
    void onMouse(wxMouseEvent&);
    void onKey(wxKeyEvent&);
    bool focusVisible() const;
    static void redraw(GtkWidget* widget);

    wxString m_caption;
    bool m_clientEdge;
    bool m_tracking = false;  // the mouse button went down on us and is still down
    std::function<bool()> m_pressed;
    std::function<void()> m_click;
};

}  // namespace user
