// The focus of the window a modal window opens over, given back when the modal window goes.
#include <wx/frame.h>

#include "Dialog.h"
#include "user/ModalWindows.h"
#include "Window.h"
#include "user/User.h"

using namespace user;

ModalFocus::ModalFocus(HWND owner) : m_focus(GetFocus()), m_topLevel(topLevelOf(m_focus)) {
    // No control has the keyboard (a pop-up menu had it, say): the owner is activated again.
    if (!m_topLevel) {
        m_focus = nullptr;
        m_topLevel = topLevelOf(owner);
    }
}

ModalFocus::~ModalFocus() {
    DialogWindow* top = findDialog(m_topLevel);
    if (!top || !top->m_frame || !top->visible() || !top->enabled())
        return;
    // Activated again, as the window manager would on a desktop; without one the keyboard
    // would stay with no window at all.
    top->m_frame->Raise();
    if (m_focus && IsWindow(m_focus) && IsWindowVisible(m_focus) && IsWindowEnabled(m_focus))
        SetFocus(m_focus);
}
