// One tab of the property frame: a page model's controls as native sliders, check boxes and
// drop-down lists, and the page's default-values button.
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "PropertyFrame.h"

namespace olepro {
namespace {

constexpr int SliderWidth = 220;
constexpr int SliderHeight = 24;

// The name is read up to its first zero byte, or to the whole PAGE_CONTROL_NAME_MAX bytes when the
// array holds none, so a name that fills the array still ends at the array's end.
std::string textOf(const char (&name)[PAGE_CONTROL_NAME_MAX]) {
    return std::string(name, strnlen(name, PAGE_CONTROL_NAME_MAX));
}

// A control whose value the device did not give is greyed too: a change from a value nobody
// knows would be a guess.
bool editable(const PAGE_CONTROL& c) {
    // Any one of the three flags is enough to make a control not editable; change, restoreDefaults
    // and show all use this same test.
    return (c.flags & (PAGE_CONTROL_FLAG_DISABLED | PAGE_CONTROL_FLAG_READONLY |
                       PAGE_CONTROL_FLAG_NOVALUE)) == 0;
}

// Only NOVALUE decides this, so a disabled or read-only control still shows its value.
bool valueKnown(const PAGE_CONTROL& c) {
    return (c.flags & PAGE_CONTROL_FLAG_NOVALUE) == 0;
}

}  // namespace

// The page is built at once, so its rows and apply mode exist as soon as the panel does; build
// calls m_model straight away, so the model must be set.
PropertyPagePanel::PropertyPagePanel(wxWindow* parent, PropertyFrameWindow& frame,
                                     com::ComPtr<IPropertyPageModel> model, std::string title)
    : wxPanel(parent), m_frame(frame), m_model(std::move(model)), m_title(std::move(title)) {
    build();
}

void PropertyPagePanel::build() {
    // A failed count gives a page with no rows, which still gets the defaults button.
    ULONG count = 0;
    if (FAILED(m_model->GetControlCount(&count)))
        count = 0;
    // Each row takes three cells: a label or spacer, the control, then a value text or spacer.
    // Column 1 grows, so sliders and lists take the spare width.
    auto* grid = new wxFlexGridSizer(3, wxSize(10, 8));
    grid->AddGrowableCol(1);
    for (ULONG i = 0; i < count; ++i)
        addRow(grid, i);
    // Only drop-down lists: the stream format, which a device takes only as a whole.
    const bool choicesOnly = std::all_of(m_rows.begin(), m_rows.end(), [](const Row& r) {
        return r.control.kind == PAGE_CONTROL_CHOICE;
    });
    // With no rows, all_of over the empty range is true, so an empty page is OnApply. An OnApply
    // page only re-reads its model on a change, and its values reach the device through apply(). A
    // Live page applies each change in settle.
    m_mode = choicesOnly ? ApplyMode::OnApply : ApplyMode::Live;

    m_defaults = new wxButton(this, wxID_ANY, wxString::FromUTF8("既定値"));
    m_defaults->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { restoreDefaults(); });
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxEXPAND | wxALL, 12);
    column->AddStretchSpacer();
    column->Add(m_defaults, 0, wxALIGN_RIGHT | wxALL, 12);
    SetSizer(column);
    // Fetches every control again and sets each widget from it, since check boxes and lists were
    // created with no value.
    reload();
}

void PropertyPagePanel::addRow(wxSizer* grid, ULONG index) {
    Row row;
    // A failed read still adds a value-initialised row, so position i in m_rows stays the model's
    // control i.
    if (FAILED(m_model->GetControl(index, &row.control)))
        row.control = PAGE_CONTROL{};
    const PAGE_CONTROL& c = row.control;
    const wxString name = wxString::FromUTF8(textOf(c.name));
    const int id = static_cast<int>(index);
    switch (c.kind) {
    case PAGE_CONTROL_CHECK: {
        // Three states, so that a value the device did not give shows as neither.
        auto* box =
            new wxCheckBox(this, wxID_ANY, name, wxDefaultPosition, wxDefaultSize, wxCHK_3STATE);
        box->Bind(wxEVT_CHECKBOX,
                  [this, id](wxCommandEvent& e) { change(id, e.GetInt() ? 1 : 0); });
        grid->AddSpacer(0);
        grid->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        grid->AddSpacer(0);
        row.widget = box;
        break;
    }
    case PAGE_CONTROL_CHOICE: {
        auto* list = new wxChoice(this, wxID_ANY);
        // Each item text goes into a zero-filled buffer, and a failed read gives an empty item, so
        // list position i stays choice i.
        for (ULONG i = 0; i < c.choiceCount; ++i) {
            char text[256] = {};
            if (FAILED(m_model->GetChoiceText(index, i, text, sizeof text)))
                text[0] = '\0';
            row.choices.emplace_back(text);
            list->Append(wxString::FromUTF8(text));
        }
        list->Bind(wxEVT_CHOICE, [this, id](wxCommandEvent& e) { change(id, e.GetInt()); });
        grid->Add(new wxStaticText(this, wxID_ANY, name), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(list, 0, wxEXPAND);
        grid->AddSpacer(0);
        row.widget = list;
        break;
    }
    // Any kind that is neither check nor choice is shown as a slider.
    default: {  // PAGE_CONTROL_SLIDER
        // When maximum is below minimum, high is raised to low: minimum 10 and maximum 5 give the
        // range 10..10. The first value is clamped into that range.
        const int low = c.minimum, high = std::max(c.minimum, c.maximum);
        // Tall enough for the knob, which the compact style sheet lets overhang the trough.
        auto* slider = new wxSlider(this, wxID_ANY, std::clamp(c.value, low, high), low, high,
                                    wxDefaultPosition, wxSize(SliderWidth, SliderHeight));
        // Arrow keys move by step, at least 1. Page keys move by the largest of 1, step and a
        // tenth of the range: 0..255 with step 1 gives 25.
        slider->SetLineSize(std::max(1, static_cast<int>(c.step)));
        slider->SetPageSize(std::max({1, static_cast<int>(c.step), (high - low) / 10}));
        // wxEVT_SLIDER comes on every change, while dragging too.
        slider->Bind(wxEVT_SLIDER, [this, id](wxCommandEvent& e) { change(id, e.GetInt()); });
        auto* value = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                       wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        // Sized for the longer decimal form of the two bounds, so -100 wins over 50. This keeps
        // the number from changing width as the slider moves.
        const wxSize wide = value->GetTextExtent(
            std::to_string(low).size() > std::to_string(high).size() ? std::to_string(low)
                                                                     : std::to_string(high));
        value->SetMinSize(wxSize(wide.x + 4, -1));
        grid->Add(new wxStaticText(this, wxID_ANY, name), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(slider, 0, wxEXPAND);
        grid->Add(value, 0, wxALIGN_CENTER_VERTICAL);
        row.widget = slider;
        row.valueText = value;
        break;
    }
    }
    m_rows.push_back(std::move(row));
}

// Rounds to the nearest multiple of step above minimum, with halves going up, and caps the result
// at maximum. With minimum 0 and step 10, 14 gives 10 and 15 gives 20. With maximum 95, 98 gives
// 100 and is capped to 95. Non-sliders and steps of 1 or less pass through unchanged.
LONG PropertyPagePanel::snapped(const PAGE_CONTROL& c, LONG value) const {
    if (c.kind != PAGE_CONTROL_SLIDER || c.step <= 1)
        return value;
    const LONG steps = (value - c.minimum + c.step / 2) / c.step;
    return std::min(c.maximum, c.minimum + steps * c.step);
}

void PropertyPagePanel::change(int index, LONG value) {
    // at() throws for an index with no row.
    const Row& row = m_rows.at(static_cast<size_t>(index));
    // The value shown already is no change: a slider released after a refused change reports
    // the value the page moved it back to.
    if (!editable(row.control) || snapped(row.control, value) == row.control.value)
        return;
    // settle then applies on a Live page or reloads on an OnApply page, so the widget ends at the
    // value the model reports, not at the one sent.
    m_model->SetValue(static_cast<ULONG>(index), snapped(row.control, value));
    settle();
}

void PropertyPagePanel::restoreDefaults() {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const PAGE_CONTROL& c = m_rows[i].control;
        // Only editable controls whose value differs from the default are set. One settle follows
        // for all of them, so a Live page applies once.
        if (editable(c) && c.value != c.defaultValue)
            m_model->SetValue(static_cast<ULONG>(i), c.defaultValue);
    }
    settle();
}

void PropertyPagePanel::settle() {
    // reloadPages reloads every page, this one included, before any refusal is shown, so the
    // message box stands over the values the device kept.
    if (m_mode == ApplyMode::Live && dirty()) {
        // The live picture shows each change while the slider still moves.
        const HRESULT hr = m_model->Apply();
        m_frame.reloadPages();
        if (FAILED(hr))
            m_frame.reportRefusal(*this, hr);
    } else {
        // An OnApply page, or a clean Live page, only re-reads its model.
        reload();
    }
    m_frame.dirtinessChanged();
}

BOOL PropertyPagePanel::dirty() const {
    // Only S_OK counts as dirty; S_FALSE or any failure reads as clean.
    return m_model->IsPageDirty() == S_OK ? TRUE : FALSE;
}

// A clean page skips Apply and reports S_OK, so applyAll sees a refusal only from a dirty page.
HRESULT PropertyPagePanel::apply() {
    return dirty() ? m_model->Apply() : S_OK;
}

void PropertyPagePanel::reload() {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        PAGE_CONTROL now{};
        // A failed read, or one whose kind differs from the row's, keeps the previous control, so
        // the widget type that show tests still matches.
        if (SUCCEEDED(m_model->GetControl(static_cast<ULONG>(i), &now)) &&
            now.kind == row.control.kind)
            row.control = now;
        show(row);
    }
}

// Moves the native control without an event: the toolkit sends none for a programmatic change.
void PropertyPagePanel::show(Row& row) {
    const PAGE_CONTROL& c = row.control;
    const bool known = valueKnown(c);
    // The widget's own type picks the branch, not control.kind. An unknown value leaves the slider
    // where it is and blanks its number.
    if (auto* slider = dynamic_cast<wxSlider*>(row.widget)) {
        if (known && slider->GetValue() != c.value)
            slider->SetValue(c.value);
        row.valueText->SetLabel(known ? std::to_string(slider->GetValue()) : std::string());
    } else if (auto* box = dynamic_cast<wxCheckBox*>(row.widget)) {
        // Any nonzero value counts as checked.
        box->Set3StateValue(!known    ? wxCHK_UNDETERMINED
                            : c.value ? wxCHK_CHECKED
                                      : wxCHK_UNCHECKED);
    } else if (auto* list = dynamic_cast<wxChoice*>(row.widget)) {
        // A known value outside 0..count-1 leaves the selection as it was.
        if (!known)
            list->SetSelection(wxNOT_FOUND);
        else if (c.value >= 0 && static_cast<unsigned>(c.value) < list->GetCount())
            list->SetSelection(c.value);
    }
    row.widget->Enable(editable(c));
    if (row.valueText)
        row.valueText->Enable(editable(c));
}

std::string PropertyPagePanel::errorText(HRESULT hr) const {
    char text[256] = {};
    // Any result other than S_OK gives an empty string. Otherwise the text is cut at its first
    // zero, or at 256 bytes.
    if (m_model->GetErrorText(hr, text, sizeof text) != S_OK)
        return {};
    return std::string(text, strnlen(text, sizeof text));
}

void PropertyPagePanel::release() {
    // The frame calls this for each page after its modal run ends.
    m_model->SetObjects(0, nullptr);
}

}  // namespace olepro
