// The Button class: push buttons, check boxes, radios, group boxes; push-like check boxes
// and radios are drawn by us.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>

#include "Controls.h"
#include "Dialog.h"
#include "PushLikeView.h"

namespace user {

namespace {

// A single class serves every button type. m_type holds the BS_TYPEMASK bits, and m_check holds
// the check state; the native widgets only display it.
class ButtonWindow : public Window {
public:
    explicit ButtonWindow(DWORD style)
        : Window(Kind::Button, WC_BUTTONA), m_type(style & BS_TYPEMASK) {}

    void create(DialogWindow& dlg) override {
        const wxRect r(m_rect.left, m_rect.top, m_rect.right - m_rect.left,
                       m_rect.bottom - m_rect.top);
        const wxString label = wxString::FromUTF8(m_text);
        const HWND wnd = m_handle;
        // The lambdas capture the handle, not this, and look the window up on every call, so a
        // lookup that finds no button does nothing.
        auto click = [wnd] {
            if (auto* b = findAs<ButtonWindow>(wnd, Kind::Button))
                b->click();
        };
        if (pushLike()) {
            // The view draws pressed when m_check is anything but unchecked, the third state
            // included, or while BM_SETSTATE holds it pushed.
            m_view = new PushLikeView(
                dlg.m_client, r, (m_exStyle & WS_EX_CLIENTEDGE) != 0,
                [wnd] {
                    auto* b = findAs<ButtonWindow>(wnd, Kind::Button);
                    return b && (b->m_check != BST_UNCHECKED || b->m_pushed);
                },
                click);
            m_view->setCaption(label);
            m_native = m_view;
        } else if (m_type == BS_GROUPBOX) {
            m_native = new wxStaticBox(dlg.m_client, wxID_ANY, label, r.GetPosition(), r.GetSize());
        } else if (isCheck()) {
            // Three-state kinds let the operator reach the third state natively. click then sets
            // m_check, and applyCheck overwrites whatever the box chose.
            auto* box =
                new wxCheckBox(dlg.m_client, wxID_ANY, label, r.GetPosition(), r.GetSize(),
                               isThreeState() ? wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER : 0);
            box->Bind(wxEVT_CHECKBOX, [click](wxCommandEvent&) { click(); });
            m_native = box;
        } else if (isRadio()) {
            // Groups are the template's WS_GROUP runs, kept here: GTK cannot show a group with
            // nothing selected.
            auto* radio = new wxRadioButton(dlg.m_client, wxID_ANY, label, r.GetPosition(),
                                            r.GetSize(), wxRB_SINGLE);
            radio->Bind(wxEVT_RADIOBUTTON, [click](wxCommandEvent&) { click(); });
            m_native = radio;
        } else {
            // Every remaining type becomes a plain native button.
            auto* button = new wxButton(dlg.m_client, wxID_ANY, label, r.GetPosition(), r.GetSize(),
                                        wxBU_EXACTFIT | ((m_style & BS_FLAT) ? wxBORDER_NONE : 0));
            button->Bind(wxEVT_BUTTON, [click](wxCommandEvent&) { click(); });
            m_native = button;
        }
        fitNative(dlg, *this);
        // applyCheck does nothing while m_native is null, so a state set by BM_SETCHECK before
        // create is shown here.
        applyCheck();
    }

    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        // Push buttons and group boxes always report unchecked.
        case BM_GETCHECK: return isCheck() || isRadio() ? m_check : BST_UNCHECKED;
        case BM_SETCHECK:
            if (isCheck() || isRadio()) {
                // Only BST_CHECKED is kept, or 2 on a three-state kind. Any other wParam, such as
                // 2 on a two-state box, becomes BST_UNCHECKED.
                m_check = UINT(wParam) == BST_CHECKED || (isThreeState() && wParam == 2)
                              ? UINT(wParam)
                              : BST_UNCHECKED;
                applyCheck();
            }
            return 0;
        case BM_GETSTATE:
            // The check state and the pushed flag combine, so a checked box held pushed gives
            // BST_CHECKED | BST_PUSHED.
            return (isCheck() || isRadio() ? m_check : 0) | (m_pushed ? BST_PUSHED : 0);
        case BM_SETSTATE:
            // Only the pushed flag changes; the refresh lets a push-like view redraw.
            m_pushed = wParam != 0;
            if (m_native)
                m_native->Refresh();
            return 0;
        case BM_CLICK: click(); return 0;
        default: return Window::handleMessage(msg, wParam, lParam);
        }
    }

    void applyText() override {
        const wxString label = wxString::FromUTF8(m_text);
        if (m_view)
            m_view->setCaption(label);
        else if (m_native)
            m_native->SetLabel(label);
    }

    bool isPushButton() const override {
        return m_type == BS_PUSHBUTTON || m_type == BS_DEFPUSHBUTTON;
    }
    // Group boxes let the mouse through to the dialog.
    bool hitOpaque() const override { return m_type != BS_GROUPBOX; }

    // A click: an automatic check box toggles, an automatic radio selects itself and clears
    // the others of its group, then the parent hears BN_CLICKED.
    void click() {
        // Disabled buttons and group boxes ignore clicks, BM_CLICK included, and notify nothing.
        if (!enabled() || m_type == BS_GROUPBOX)
            return;
        // Manual kinds keep m_check as it is, so only the parent's BM_SETCHECK changes them.
        if (m_type == BS_AUTOCHECKBOX)
            m_check = m_check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        else if (m_type == BS_AUTO3STATE)
            m_check = (m_check + 1) % 3;
        else if (m_type == BS_AUTORADIOBUTTON) {
            m_check = BST_CHECKED;
            clearGroup();
        }
        applyCheck();  // also undoes what a native widget did on its own for the manual kinds
        notifyParent(*this, BN_CLICKED);
    }

private:
    // BS_PUSHLIKE counts only on check and radio types.
    bool pushLike() const { return (m_style & BS_PUSHLIKE) && (isCheck() || isRadio()); }
    bool isCheck() const {
        return m_type == BS_CHECKBOX || m_type == BS_AUTOCHECKBOX || m_type == BS_3STATE ||
               m_type == BS_AUTO3STATE;
    }
    bool isThreeState() const { return m_type == BS_3STATE || m_type == BS_AUTO3STATE; }
    bool isRadio() const { return m_type == BS_RADIOBUTTON || m_type == BS_AUTORADIOBUTTON; }

    void applyCheck() {
        if (m_view)
            m_view->Refresh();
        else if (auto* box = dynamic_cast<wxCheckBox*>(m_native))
            box->Set3StateValue(m_check == BST_CHECKED ? wxCHK_CHECKED
                                : m_check == 2         ? wxCHK_UNDETERMINED
                                                       : wxCHK_UNCHECKED);
        else if (auto* radio = dynamic_cast<wxRadioButton*>(m_native))
            radio->SetValue(m_check == BST_CHECKED);
    }

    // The group is the dialog's groupAround for this child's index. Only radios in it are cleared,
    // and a button with no parent dialog clears nothing.
    void clearGroup() {
        DialogWindow* d = parentDialog();
        if (!d)
            return;
        const auto [first, end] = d->groupAround(size_t(d->indexOf(this)));
        for (size_t i = first; i < end; ++i) {
            Window* c = d->m_children[i].get();
            if (c != this && c->kind() == Kind::Button) {
                auto* b = static_cast<ButtonWindow*>(c);
                if (b->isRadio() && b->m_check != BST_UNCHECKED) {
                    b->m_check = BST_UNCHECKED;
                    b->applyCheck();
                }
            }
        }
    }

    UINT m_type;
    // One of BST_UNCHECKED, BST_CHECKED or 2; it is reported only for check and radio types.
    UINT m_check = BST_UNCHECKED;
    bool m_pushed = false;
    PushLikeView* m_view = nullptr;  // push-like kinds; the same object as m_native
};

}  // namespace

std::unique_ptr<Window> makeButton(DWORD style) {
    return std::make_unique<ButtonWindow>(style);
}

}  // namespace user
