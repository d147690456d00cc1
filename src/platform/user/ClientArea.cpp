// The dialog's client area: one copy of the invalid part of the surface per expose.
#include "ClientArea.h"

#include <wx/dcclient.h>
#include <wx/region.h>

#include <cairo.h>

#include "Dialog.h"
#include "Input.h"

namespace user {

ClientArea::ClientArea(wxWindow* parent, HWND dlg, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size, wxBORDER_NONE | wxWANTS_CHARS), m_dlg(dlg) {
    // Everything shown comes from the surface: nothing to erase first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ClientArea::onPaint, this);
    for (auto type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK,
                      wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(type, &ClientArea::onMouse, this);
}

void ClientArea::onPaint(wxPaintEvent&) {
    wxPaintDC dc(this);
    DialogWindow* dlg = findDialog(m_dlg);
    auto* cr = static_cast<cairo_t*>(dc.GetImpl()->GetCairoContext());
    if (!dlg || !cr || dlg->m_pixels.empty())
        return;
    // The surface's 0x00RRGGBB words are cairo's RGB24 layout: shown without conversion.
    cairo_surface_t* src = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(dlg->m_pixels.data()), CAIRO_FORMAT_RGB24,
        dlg->m_surfaceWidth, dlg->m_surfaceHeight, dlg->m_surfaceWidth * 4);
    cairo_save(cr);
    for (wxRegionIterator it(GetUpdateRegion()); it; ++it)
        cairo_rectangle(cr, it.GetX(), it.GetY(), it.GetW(), it.GetH());
    cairo_clip(cr);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(src);
}

void ClientArea::onMouse(wxMouseEvent& event) {
    UINT msg = WM_MOUSEMOVE;
    wxEventType t = event.GetEventType();
    if (t == wxEVT_LEFT_DOWN)
        msg = WM_LBUTTONDOWN;
    else if (t == wxEVT_LEFT_UP)
        msg = WM_LBUTTONUP;
    else if (t == wxEVT_LEFT_DCLICK)
        msg = WM_LBUTTONDBLCLK;
    else if (t == wxEVT_RIGHT_DOWN)
        msg = WM_RBUTTONDOWN;
    else if (t == wxEVT_RIGHT_UP)
        msg = WM_RBUTTONUP;
    event.Skip();
    const wxPoint at = event.GetPosition();
    if (t == wxEVT_LEAVE_WINDOW) {
        m_moved = false;
        return;
    }
    // The pointer coming in is a move too: after a control let go of the mouse, the toolkit
    // reports the first step into the client area as an entry alone. A move to where the
    // last one was is no move.
    if (msg == WM_MOUSEMOVE) {
        if (m_moved && at == m_lastMove)
            return;
        m_moved = true;
        m_lastMove = at;
    }
    // Handled: a press the toolkit sees as unhandled gives us the keyboard focus, and the
    // platform's dialog keeps it on its control when the background or a static is clicked.
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK)
        event.Skip(false);
    UINT keys = (event.LeftIsDown() ? MK_LBUTTON : 0) | (event.RightIsDown() ? MK_RBUTTON : 0) |
                (event.ShiftDown() ? MK_SHIFT : 0) | (event.ControlDown() ? MK_CONTROL : 0);
    mouseInput(m_dlg, msg, at.x, at.y, keys);
}

}  // namespace user
