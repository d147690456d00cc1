// The client area of a dialog: shows the dialog's software surface and turns the mouse
// input over its background into window messages. The native controls are its children.
#pragma once

#include <wx/window.h>

#include "kernel/WinTypes.h"

namespace user {

class ClientArea : public wxWindow {
public:
    ClientArea(wxWindow* parent, HWND dlg, const wxPoint& pos, const wxSize& size);

private:
    void onPaint(wxPaintEvent& event);
    void onMouse(wxMouseEvent& event);

    HWND m_dlg;
    bool m_moved = false;  // since the pointer came in
    wxPoint m_lastMove;
};

}  // namespace user
