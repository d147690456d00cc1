// The property frame driven as the operator would: its controls moved and its buttons clicked
// through the events the native widgets send, and its pixels read back from the screen.
#include "testing/PropertyFrameDriver.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "PropertyFrame.h"
#include "user/Toolkit.h"

namespace {

using olepro::PropertyFrameWindow;
using olepro::PropertyPagePanel;

// Sends what a native control sends when the operator changes it (value: the event's integer).
void sendControlEvent(wxWindow& widget, wxEventType type, int value) {
    wxCommandEvent event(type, widget.GetId());
    event.SetEventObject(&widget);
    event.SetInt(value);
    widget.HandleWindowEvent(event);
}

// Clicks the button as the operator would; nothing happens when it is greyed.
void clickButton(wxButton& button) {
    if (button.IsEnabled())
        sendControlEvent(button, wxEVT_BUTTON, 0);
}

PropertyFrameControl shown(const PropertyPagePanel::Row& row) {
    PropertyFrameControl shown{};
    shown.kind = row.control.kind;
    shown.name = std::string(row.control.name, strnlen(row.control.name, PAGE_CONTROL_NAME_MAX));
    shown.enabled = row.widget->IsEnabled() ? TRUE : FALSE;
    shown.choices = row.choices;
    if (auto* slider = dynamic_cast<wxSlider*>(row.widget)) {
        shown.value = slider->GetValue();
        shown.valueText = row.valueText->GetLabel().utf8_string();
    } else if (auto* box = dynamic_cast<wxCheckBox*>(row.widget)) {
        shown.value = box->GetValue() ? 1 : 0;
    } else if (auto* list = dynamic_cast<wxChoice*>(row.widget)) {
        shown.value = list->GetSelection();
        shown.valueText = list->GetStringSelection().utf8_string();
    }
    return shown;
}

// Moves the native control as the operator would; the page handles the change.
void operate(wxWindow* widget, LONG value) {
    if (!widget->IsEnabled())
        return;
    if (auto* slider = dynamic_cast<wxSlider*>(widget)) {
        slider->SetValue(value);  // clamped to the slider's range, as a drag is
        sendControlEvent(*slider, wxEVT_SLIDER, slider->GetValue());
        // Letting go of the knob reports the slider's value once more, wherever the page has
        // put it meanwhile, as the toolkit does at the end of a drag.
        if (widget->IsEnabled())
            sendControlEvent(*slider, wxEVT_SLIDER, slider->GetValue());
    } else if (auto* box = dynamic_cast<wxCheckBox*>(widget)) {
        box->SetValue(value != 0);
        sendControlEvent(*box, wxEVT_CHECKBOX, box->GetValue() ? 1 : 0);
    } else if (auto* list = dynamic_cast<wxChoice*>(widget)) {
        if (value < 0 || static_cast<unsigned>(value) >= list->GetCount())
            return;
        list->SetSelection(value);
        sendControlEvent(*list, wxEVT_CHOICE, value);
    }
}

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
        return shown(m_frame.page(page).row(index));
    }
    void setControl(int page, int index, LONG value) override {
        operate(m_frame.page(page).row(index).widget, value);
    }
    void pressDefault(int page) override { clickButton(m_frame.page(page).defaultsButton()); }
    BOOL applyEnabled() const override { return m_frame.applyButton().IsEnabled() ? TRUE : FALSE; }
    void pressApply() override { clickButton(m_frame.applyButton()); }
    void pressOk() override { clickButton(m_frame.okButton()); }
    void pressCancel() override { clickButton(m_frame.cancelButton()); }
    void pressCloseBox() override { m_frame.Close(); }
    BOOL isOpen() const override { return m_frame.IsModal() ? TRUE : FALSE; }
    std::string focus() const override;
    BOOL savePng(const char* path) const override;

private:
    PropertyFrameWindow& m_frame;
};

std::string Driver::focus() const {
    const wxWindow* focus = wxWindow::FindFocus();
    if (!focus)
        return {};
    if (focus == &m_frame.notebook())
        return "tabs";
    const int current = m_frame.notebook().GetSelection();
    if (current >= 0) {
        const PropertyPagePanel& page = m_frame.page(current);
        for (int i = 0; i < page.controlCount(); ++i) {
            if (page.row(i).widget == focus)
                return "control " + std::to_string(i);
        }
        if (focus == &page.defaultsButton())
            return page.defaultsButton().GetLabel().utf8_string();
    }
    for (const wxButton* b :
         {&m_frame.okButton(), &m_frame.cancelButton(), &m_frame.applyButton()}) {
        if (focus == b)
            return b->GetLabel().utf8_string();
    }
    return {};
}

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

void setPropertyFrameDriver(PropertyFrameDrive drive) {
    if (!drive) {
        oleproSetPropertyFrameHook(nullptr);
        return;
    }
    oleproSetPropertyFrameHook([drive = std::move(drive)](PropertyFrameWindow& frame) {
        Driver driver(frame);
        drive(driver);
    });
}
