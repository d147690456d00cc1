// The property frame's window: the tabs, OK, Cancel and Apply, the modal run on the one
// modal loop and the driver through which tests operate it.
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include <gtk/gtk.h>

#include <chrono>
#include <thread>
#include <utility>

#include "PropertyFrame.h"
#include "user/ModalLoop.h"
#include "user/Toolkit.h"
#include "user/User.h"

namespace olepro {
namespace {

class Driver final : public PropertyFrameDriver {
public:
    explicit Driver(PropertyFrameWindow& frame) : m_frame(frame) {}

    std::string caption() const override { return m_frame.GetTitle().utf8_string(); }
    POINT position() const override {
        const wxPoint p = m_frame.GetScreenPosition();
        return POINT{p.x, p.y};
    }
    int pageCount() const override { return m_frame.pageCount(); }
    std::string pageTitle(int page) const override {
        return m_frame.notebook().GetPageText(static_cast<size_t>(page)).utf8_string();
    }
    int currentPage() const override { return m_frame.notebook().GetSelection(); }
    void selectPage(int page) override {
        m_frame.notebook().SetSelection(static_cast<size_t>(page));
    }
    int controlCount(int page) const override { return m_frame.page(page).controlCount(); }
    PropertyFrameControl control(int page, int index) const override {
        return m_frame.page(page).shown(index);
    }
    void setControl(int page, int index, LONG value) override {
        m_frame.page(page).operate(index, value);
    }
    void pressDefault(int page) override { m_frame.page(page).pressDefault(); }
    BOOL applyEnabled() const override { return m_frame.applyButton().IsEnabled() ? TRUE : FALSE; }
    void pressApply() override { m_frame.pressApply(); }
    void pressOk() override { m_frame.pressOk(); }
    void pressCancel() override { m_frame.pressCancel(); }
    void pressCloseBox() override { m_frame.pressCloseBox(); }
    BOOL isOpen() const override { return m_frame.IsModal() ? TRUE : FALSE; }
    BOOL savePng(const char* path) const override;

private:
    PropertyFrameWindow& m_frame;
};

BOOL Driver::savePng(const char* path) const {
    // The toolkit's frame clock paints a little after the events that asked for it.
    for (int i = 0; i < 8; ++i) {
        userProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // The server holds the frame's pixels (no compositor under test displays): read them back.
    GdkWindow* window = gtk_widget_get_window(static_cast<GtkWidget*>(m_frame.GetHandle()));
    if (!path || !window)
        return FALSE;
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    if (!shot)
        return FALSE;
    const gboolean saved = gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved ? TRUE : FALSE;
}

}  // namespace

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
    dirtinessChanged();
}

void PropertyFrameWindow::run(wxPoint position, const PropertyFrameHook& hook) {
    SetPosition(position);
    if (hook) {
        CallAfter([this, &hook] {
            userProcessPending();  // the frame is on the screen before the hook looks at it
            Driver driver(*this);
            hook(driver);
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

void PropertyFrameWindow::pressApply() {
    clickButton(*m_apply);
}

void PropertyFrameWindow::pressOk() {
    clickButton(*m_ok);
}

void PropertyFrameWindow::pressCancel() {
    clickButton(*m_cancel);
}

void PropertyFrameWindow::pressCloseBox() {
    Close();
}

}  // namespace olepro
