// The property frame behind OleCreatePropertyFrame: a modal toolkit dialog with one tab per
// page model, each page showing the model's controls, and OK, Cancel and Apply.
// User-interface thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "com/ComObject.h"
#include "olepro/PropertyFrameHook.h"

class ModalLoop;
class wxButton;
class wxKeyEvent;
class wxNotebook;
class wxSizer;
class wxStaticText;

namespace olepro {

class PropertyFrameWindow;

// What a change does to the device: an image-quality page applies each change at once, so the
// live picture follows the slider; a page of drop-down lists only (the stream format, which
// the device takes only while stopped) applies on Apply or OK.
enum class ApplyMode { Live, OnApply };

// One tab: the controls of one page model. Reads every control back from the model after
// each apply, so values and enabled states never go stale.
class PropertyPagePanel final : public wxPanel {
public:
    PropertyPagePanel(wxWindow* parent, PropertyFrameWindow& frame,
                      com::ComPtr<IPropertyPageModel> model, std::string title);

    const std::string& title() const { return m_title; }
    int controlCount() const { return static_cast<int>(m_rows.size()); }

    // The operator's change of control index to value, as the real control reports it.
    void change(int index, LONG value);
    // Every control to its default value (the page's default-values button).
    void restoreDefaults();
    BOOL dirty() const;
    // Applies the pending values, if any: the model's result.
    HRESULT apply();
    // Reads every control from the model and moves the native controls without events.
    void reload();
    // The model's words for a refusal of its apply ("camera busy: ..."), empty when it has none.
    std::string errorText(HRESULT hr) const;
    // Lets the model drop the objects it edits.
    void release();

    // One control as shown: the model's control and its native widgets.
    struct Row {
        PAGE_CONTROL control{};  // as last read from the model
        wxWindow* widget = nullptr;
        wxStaticText* valueText = nullptr;  // sliders only
        std::vector<std::string> choices;
    };
    const Row& row(int index) const { return m_rows.at(static_cast<size_t>(index)); }
    wxButton& defaultsButton() const { return *m_defaults; }

private:
    void build();
    void addRow(wxSizer* grid, ULONG index);
    // After values were recorded: a live page applies them now; the controls show the result.
    void settle();
    void show(Row& row);
    LONG snapped(const PAGE_CONTROL& c, LONG value) const;

    PropertyFrameWindow& m_frame;
    com::ComPtr<IPropertyPageModel> m_model;
    std::string m_title;
    ApplyMode m_mode = ApplyMode::OnApply;
    std::vector<Row> m_rows;
    wxButton* m_defaults = nullptr;
};

class PropertyFrameWindow final : public wxDialog {
public:
    struct Page {
        com::ComPtr<IPropertyPageModel> model;
        std::string title;
    };
    PropertyFrameWindow(wxWindow* owner, HWND ownerHandle, const std::string& caption,
                        std::vector<Page> pages);

    // Shows the frame modally at position (screen coordinates) until OK, Cancel or the close
    // box; runs hook (when set) inside the modal loop and closes the frame as by Cancel if it is
    // still open when the hook returns. The models let go of their objects.
    void run(wxPoint position, const PropertyFrameHook& hook);

    // The toolkit's modal protocol, run on the one modal loop.
    int ShowModal() override;
    void EndModal(int result) override;
    bool IsModal() const override { return m_loop != nullptr; }

    // Called by the pages: a pending value appeared or went.
    void dirtinessChanged();
    // Shows every page's values again after an apply: one control can change another's.
    void reloadPages();
    // Shows a page's refused apply in a message box.
    void reportRefusal(const PropertyPagePanel& page, HRESULT hr);

    int pageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPagePanel& page(int index) const { return *m_pages.at(static_cast<size_t>(index)); }
    wxNotebook& notebook() const { return *m_notebook; }
    wxButton& okButton() const { return *m_ok; }
    wxButton& cancelButton() const { return *m_cancel; }
    wxButton& applyButton() const { return *m_apply; }

private:
    // Applies every dirty page; false when one refused (reported; the rest are still applied).
    bool applyAll();
    void okPressed();
    void end(int result);
    // Tab, Shift+Tab and Enter as a dialog takes them, with or without a window manager.
    void onKey(wxKeyEvent& e);
    // The controls Tab goes through: the tabs, the shown page's controls and its default
    // button, OK, Cancel and Apply; those greyed are passed over.
    std::vector<wxWindow*> tabOrder() const;

    HWND m_ownerHandle;
    ModalLoop* m_loop = nullptr;  // while ShowModal runs and EndModal was not called
    wxNotebook* m_notebook = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_cancel = nullptr;
    wxButton* m_apply = nullptr;
    std::vector<PropertyPagePanel*> m_pages;  // owned by the notebook
};

// "<caption> のプロパティ" for a given caption, else after the first page's title.
std::string propertyFrameCaption(LPCOLESTR caption, const std::string& firstPageTitle);
// The operator's words for a refused apply: the page, the failure's meaning (the page's own
// cause when it gives one) and its code.
std::string refusalText(const std::string& pageTitle, HRESULT hr, const std::string& cause);

}  // namespace olepro
