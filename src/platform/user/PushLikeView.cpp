// A push-like check box or radio drawn with the toolkit's renderer.
#include "PushLikeView.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <gtk/gtk.h>

namespace user {

namespace {

// Two nested frames, shadow over white outside and dark over light inside. The +1 and -1 make up
// for DrawLine leaving out its end point, so the corners close.
void paintEdge(wxDC& dc, wxRect r) {
    // The platform's sunken client edge: shadow above and left, light below and right.
    const wxColour shadow(160, 160, 160), dark(105, 105, 105), light(227, 227, 227),
        white(255, 255, 255);
    auto frame = [&](wxRect f, const wxColour& topLeft, const wxColour& bottomRight) {
        dc.SetPen(wxPen(topLeft));
        dc.DrawLine(f.GetLeft(), f.GetBottom(), f.GetLeft(), f.GetTop());
        dc.DrawLine(f.GetLeft(), f.GetTop(), f.GetRight() + 1, f.GetTop());
        dc.SetPen(wxPen(bottomRight));
        dc.DrawLine(f.GetLeft(), f.GetBottom(), f.GetRight(), f.GetBottom());
        dc.DrawLine(f.GetRight(), f.GetBottom(), f.GetRight(), f.GetTop() - 1);
    };
    frame(r, shadow, white);
    frame(r.Deflate(1), dark, light);
}

}  // namespace

// wxWANTS_CHARS lets Space reach onKey; the paint background style leaves all drawing to onPaint,
// which fills the whole client area.
PushLikeView::PushLikeView(wxWindow* parent, const wxRect& rect, bool clientEdge,
                           std::function<bool()> pressed, std::function<void()> click)
    : wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE | wxWANTS_CHARS),
      m_clientEdge(clientEdge),
      m_pressed(std::move(pressed)),
      m_click(std::move(click)) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &PushLikeView::onPaint, this);
    for (auto t : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK})
        Bind(t, &PushLikeView::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
        // Losing the capture mid-press drops the pressed look without a click.
        m_tracking = false;
        Refresh();
    });
    Bind(wxEVT_KEY_DOWN, &PushLikeView::onKey, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        Refresh();
        // Skipped so the toolkit's own focus handling still runs.
        e.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        Refresh();
        e.Skip();
    });
    // The ring also appears when a key makes the focus visible while we have it.
    GtkWidget* widget = static_cast<GtkWidget*>(GetHandle());
    // The signal is tied to widget's lifetime by g_signal_connect_object, and SWAPPED passes
    // widget as redraw's argument.
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    if (GTK_IS_WINDOW(top))
        g_signal_connect_object(top, "notify::focus-visible", G_CALLBACK(redraw), widget,
                                G_CONNECT_SWAPPED);
}

void PushLikeView::redraw(GtkWidget* widget) {
    gtk_widget_queue_draw(widget);
}

void PushLikeView::setCaption(const wxString& caption) {
    m_caption = caption;
    Refresh();
}

void PushLikeView::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    wxRect r(GetClientSize());
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(r);
    if (m_clientEdge) {
        paintEdge(dc, r);
        r.Deflate(2);
    }
    // Drawn pressed while the mouse holds it down or while the owner reports it checked.
    const bool down = m_tracking || m_pressed();
    int flags = down ? int(wxCONTROL_PRESSED) : 0;
    if (!IsEnabled())
        flags |= wxCONTROL_DISABLED;
    if (HasFocus())
        flags |= wxCONTROL_FOCUSED;
    wxRendererNative::Get().DrawPushButton(this, dc, r, flags);
    if (down) {
        // A pressed button reads as pressed also where the theme draws it flat.
        dc.SetBrush(wxBrush(wxColour(0, 0, 0, 40)));
        dc.SetPen(wxPen(wxColour(120, 120, 120)));
        dc.DrawRectangle(r.Deflate(1));
    }
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                     : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    wxRect text = r;
    // The caption shifts one pixel right and down when pressed.
    if (down)
        text.Offset(1, 1);
    dc.DrawLabel(m_caption, text, wxALIGN_CENTER);
    if (HasFocus() && focusVisible())
        wxRendererNative::Get().DrawFocusRect(this, dc, r.Deflate(2));
}

bool PushLikeView::focusVisible() const {
    // As the toolkit's own buttons: the ring shows once the keyboard has been used.
    GtkWidget* top = gtk_widget_get_toplevel(static_cast<GtkWidget*>(GetHandle()));
    return !GTK_IS_WINDOW(top) || gtk_window_get_focus_visible(GTK_WINDOW(top));
}

void PushLikeView::onMouse(wxMouseEvent& e) {
    if (!IsEnabled())
        return;
    // A double click counts as a press too, so quick repeated clicks each register.
    if (e.GetEventType() == wxEVT_LEFT_DOWN || e.GetEventType() == wxEVT_LEFT_DCLICK) {
        SetFocus();
        m_tracking = true;
        if (!HasCapture())
            CaptureMouse();
        Refresh();
    } else if (e.GetEventType() == wxEVT_LEFT_UP && m_tracking) {
        m_tracking = false;
        if (HasCapture())
            ReleaseMouse();
        Refresh();
        // A release outside the button only restores its look; it does not click.
        if (wxRect(GetClientSize()).Contains(e.GetPosition()))
            m_click();
    }
}

void PushLikeView::onKey(wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SPACE && IsEnabled())
        m_click();
    else
        e.Skip();
}

}  // namespace user
