// The Edit class over the native single-line entry. EN_CHANGE follows every change of the
// text, the program's own included.
#include <wx/textctrl.h>

#include <algorithm>

#include "Controls.h"
#include "Dialog.h"

namespace user {

namespace {

class EditWindow : public Window {
public:
    EditWindow() : Window(Kind::Edit, WC_EDITA) {}

    void create(DialogWindow& dlg) override {
        long style = (m_style & ES_RIGHT)    ? wxTE_RIGHT
                     : (m_style & ES_CENTER) ? wxTE_CENTRE
                                             : wxTE_LEFT;
        if (m_style & ES_READONLY)
            style |= wxTE_READONLY;
        if (!(m_exStyle & WS_EX_CLIENTEDGE) && !(m_style & WS_BORDER))
            style |= wxBORDER_NONE;
        auto* text = new wxTextCtrl(
            dlg.m_client, wxID_ANY, wxString::FromUTF8(m_text), wxPoint(m_rect.left, m_rect.top),
            wxSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top), style);
        const HWND wnd = m_handle;
        // ChangeValue (programmatic) raises no event: this is the operator's typing only.
        text->Bind(wxEVT_TEXT, [wnd](wxCommandEvent&) {
            if (auto* e = findAs<EditWindow>(wnd, Kind::Edit))
                e->typed(e->text()->GetValue().utf8_string());
        });
        text->Bind(wxEVT_SET_FOCUS, [wnd](wxFocusEvent& ev) {
            if (auto* e = findAs<EditWindow>(wnd, Kind::Edit))
                notifyParent(*e, EN_SETFOCUS);
            ev.Skip();
        });
        text->Bind(wxEVT_KILL_FOCUS, [wnd](wxFocusEvent& ev) {
            if (auto* e = findAs<EditWindow>(wnd, Kind::Edit)) {
                // The selection shows only while the edit has the focus: the caret stays
                // where it was, and Tab back selects the whole text again.
                e->text()->SetInsertionPoint(e->text()->GetInsertionPoint());
                notifyParent(*e, EN_KILLFOCUS);
            }
            ev.Skip();
        });
        m_native = text;
        fitNative(dlg, *this);
    }

    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case WM_SETTEXT: {
            Window::handleMessage(msg, wParam, lParam);
            notifyParent(*this, EN_CHANGE);
            return TRUE;
        }
        case EM_SETREADONLY:
            if (wParam)
                m_style |= ES_READONLY;
            else
                m_style &= ~ES_READONLY;
            text()->SetEditable(wParam == 0);
            return TRUE;
        case EM_SETSEL: {
            const long length = long(text()->GetLastPosition());
            long from = long(int(wParam)), to = long(int(lParam));
            // -1 as the start removes the selection; -1 as the end runs to the end.
            if (from < 0) {
                text()->SetInsertionPoint(text()->GetInsertionPoint());
                return 0;
            }
            if (to < 0 || to > length)
                to = length;
            text()->SetSelection(std::min(from, length), to);
            return 0;
        }
        default: return Window::handleMessage(msg, wParam, lParam);
        }
    }

    void applyText() override { text()->ChangeValue(wxString::FromUTF8(m_text)); }

    // The operator's change of the text (typing, or the test seam taking its path).
    void typed(const std::string& value) {
        m_text = value;
        notifyParent(*this, EN_CHANGE);
    }

    wxTextCtrl* text() const { return static_cast<wxTextCtrl*>(m_native); }
};

}  // namespace

std::unique_ptr<Window> makeEdit() {
    return std::make_unique<EditWindow>();
}

void editArrowKey(Window& w, UINT vk) {
    if (w.kind() != Kind::Edit)
        return;
    wxTextCtrl* text = static_cast<EditWindow&>(w).text();
    const long at = long(text->GetInsertionPoint()) + (vk == VK_UP ? -1 : 1);
    text->SetInsertionPoint(std::clamp(at, 0L, long(text->GetLastPosition())));
}

void typeText(Window& w, const char* value) {
    if (w.kind() != Kind::Edit || (w.m_style & ES_READONLY) || !w.enabled())
        return;
    auto& e = static_cast<EditWindow&>(w);
    e.text()->ChangeValue(wxString::FromUTF8(value ? value : ""));
    e.typed(value ? value : "");
}

}  // namespace user
