// The property frame's window: the tabs, OK, Cancel and Apply, the modal run on the one
// modal loop.
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "PropertyFrame.h"
#include "user/ModalLoop.h"
#include "user/Toolkit.h"
#include "user/User.h"

namespace olepro {
PropertyFrameWindow::PropertyFrameWindow(wxWindow* owner, HWND ownerHandle,
                                         const std::string& caption, std::vector<Page> pages)
    : wxDialog(owner, wxID_ANY, wxString::FromUTF8(caption)), m_ownerHandle(ownerHandle) {
    m_notebook = new wxNotebook(this, wxID_ANY);
    for (Page& page : pages) {
        auto* panel = new PropertyPagePanel(m_notebook, *this, std::move(page.model), page.title);
        m_notebook->AddPage(panel, wxString::FromUTF8(panel->title()));
        m_pages.push_back(panel);
    }
    m_ok = new wxButton(this, wxID_OK, "OK");
    m_cancel = new wxButton(this, wxID_CANCEL, wxString::FromUTF8("キャンセル"));
    m_apply = new wxButton(this, wxID_APPLY, wxString::FromUTF8("適用"));
    m_ok->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    for (wxButton* b : {m_ok, m_cancel, m_apply})
        buttons->Add(b, 0, wxLEFT, 6);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(m_notebook, 1, wxEXPAND | wxALL, 8);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizerAndFit(column);

    // Bound handlers run before the dialog's own, which would end it without applying.
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { okPressed(); }, wxID_OK);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { end(wxID_CANCEL); }, wxID_CANCEL);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { applyAll(); }, wxID_APPLY);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { end(wxID_CANCEL); });
    Bind(wxEVT_CHAR_HOOK, &PropertyFrameWindow::onKey, this);
    dirtinessChanged();
}

std::vector<wxWindow*> PropertyFrameWindow::tabOrder() const {
    std::vector<wxWindow*> order{m_notebook};
    if (const int current = m_notebook->GetSelection(); current >= 0) {
        const PropertyPagePanel& page = *m_pages.at(static_cast<size_t>(current));
        for (int i = 0; i < page.controlCount(); ++i)
            order.push_back(page.row(i).widget);
        order.push_back(&page.defaultsButton());
    }
    order.insert(order.end(), {m_ok, m_cancel, m_apply});
    std::erase_if(order, [](wxWindow* w) { return !w->IsEnabled() || !w->IsShownOnScreen(); });
    return order;
}

// The frame moves the focus itself: the toolkit's own Tab handling stops at the first
// control of a page when no window manager runs.
void PropertyFrameWindow::onKey(wxKeyEvent& e) {
    const wxWindow* focus = wxWindow::FindFocus();
    switch (e.GetKeyCode()) {
    case WXK_TAB: {
        if (e.AltDown() || e.ControlDown())
            break;
        const std::vector<wxWindow*> order = tabOrder();
        if (order.empty())
            return;
        const int n = static_cast<int>(order.size());
        const auto at = std::find(order.begin(), order.end(), focus);
        const int step = e.ShiftDown() ? -1 : 1;
        int next = at == order.end() ? (step > 0 ? 0 : n - 1)
                                     : (static_cast<int>(at - order.begin()) + step + n) % n;
        order[static_cast<size_t>(next)]->SetFocus();
        return;
    }
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // A focused button takes Enter itself; elsewhere Enter is OK, the default button.
        if (dynamic_cast<const wxButton*>(focus) == nullptr) {
            okPressed();
            return;
        }
        break;
    default: break;
    }
    e.Skip();
}

void PropertyFrameWindow::run(wxPoint position, const PropertyFrameHook& hook) {
    SetPosition(position);
    if (hook) {
        CallAfter([this, &hook] {
            userProcessPending();  // the frame is on the screen before the hook looks at it
            hook(*this);
            if (IsModal())
                end(wxID_CANCEL);
        });
    }
    ShowModal();
    for (PropertyPagePanel* page : m_pages)
        page->release();
}

int PropertyFrameWindow::ShowModal() {
    WX_HOOK_MODAL_DIALOG();
    // A window that holds the mouse would keep it from the frame.
    GTKReleaseMouseAndNotify();
    GtkWindow* const window = GTK_WINDOW(GetHandle());
    if (wxWindow* parent = GetParentForModalDialog())
        gtk_window_set_transient_for(window, GTK_WINDOW(parent->GetHandle()));
    // Modal before it is shown: showing it then grabs the input, and it never takes the busy
    // cursor.
    gtk_window_set_modal(window, TRUE);
    Show(true);
    // The keyboard comes to the frame, as a window manager gives it to a new window.
    Raise();
    ModalLoop loop;
    m_loop = &loop;
    loop.run();
    gtk_window_set_modal(window, FALSE);
    return GetReturnCode();
}

void PropertyFrameWindow::EndModal(int result) {
    SetReturnCode(result);
    ModalLoop* loop = std::exchange(m_loop, nullptr);
    if (!loop)
        return;
    // As the toolkit's own dialogs end: the loop is left only when it is the innermost one.
    if (loop->innermost())
        loop->end();
    Show(false);
}

void PropertyFrameWindow::dirtinessChanged() {
    bool dirty = false;
    for (PropertyPagePanel* page : m_pages)
        dirty = dirty || page->dirty();
    m_apply->Enable(dirty);
}

void PropertyFrameWindow::reloadPages() {
    for (PropertyPagePanel* page : m_pages)
        page->reload();
}

void PropertyFrameWindow::reportRefusal(const PropertyPagePanel& page, HRESULT hr) {
    MessageBoxA(m_ownerHandle, refusalText(page.title(), hr, page.errorText(hr)).c_str(),
                GetTitle().utf8_string().c_str(), MB_OK | MB_ICONERROR);
}

bool PropertyFrameWindow::applyAll() {
    std::vector<std::pair<PropertyPagePanel*, HRESULT>> refused;
    for (PropertyPagePanel* page : m_pages) {
        const HRESULT hr = page->apply();
        if (FAILED(hr))
            refused.emplace_back(page, hr);
    }
    // The operator sees the values the devices kept behind the message.
    reloadPages();
    dirtinessChanged();
    for (const auto& [page, hr] : refused)
        reportRefusal(*page, hr);
    return refused.empty();
}

void PropertyFrameWindow::okPressed() {
    if (applyAll())
        end(wxID_OK);
}

void PropertyFrameWindow::end(int result) {
    if (IsModal())
        EndModal(result);
}

}  // namespace olepro
