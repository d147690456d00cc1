// The ComboBox class as a native drop-down list. CB_ADDSTRING sorts with CBS_SORT;
// CB_INSERTSTRING never does; CBN_SELCHANGE follows the operator's choices only.
#include <wx/choice.h>

#include <cstring>
#include <strings.h>

#include "Controls.h"
#include "Dialog.h"

namespace user {

namespace {

// Items and selection are kept here as well as in the wxChoice. Each change updates both at the
// same index, so messages answer from these copies.
class ComboWindow : public Window {
public:
    ComboWindow() : Window(Kind::ComboBox, WC_COMBOBOXA) {}

    void create(DialogWindow& dlg) override {
        // The template's height is that of the dropped-down list; the field is one line.
        const int height =
            std::min<int>(m_rect.bottom - m_rect.top, dlg.m_font.GetPixelSize().y + 10);
        m_rect.bottom = m_rect.top + height;
        auto* choice = new wxChoice(dlg.m_client, wxID_ANY, wxPoint(m_rect.left, m_rect.top),
                                    wxSize(m_rect.right - m_rect.left, height));
        const HWND wnd = m_handle;
        // Only the operator's choice raises wxEVT_CHOICE, because select changes the widget
        // without an event.
        choice->Bind(wxEVT_CHOICE, [wnd](wxCommandEvent&) {
            if (auto* c = findAs<ComboWindow>(wnd, Kind::ComboBox))
                c->chosen(c->choice()->GetSelection());
        });
        m_native = choice;
        fitNative(dlg, *this);
    }

    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        const char* text = reinterpret_cast<const char*>(lParam);
        const int index = int(wParam);
        switch (msg) {
        case CB_ADDSTRING: {
            size_t at = m_items.size();
            // A new item goes after every item that compares less or equal without case. Adding
            // "b" to a, B, c places it at index 2, so equal items keep their order of addition. A
            // null text sorts as empty.
            if (m_style & CBS_SORT) {
                at = 0;
                while (at < m_items.size() &&
                       strcasecmp(m_items[at].c_str(), text ? text : "") <= 0)
                    ++at;
            }
            return insert(at, text);
        }
        case CB_INSERTSTRING:
            // -1 appends; anything below -1 or past the end fails.
            if (index < -1 || index > int(m_items.size()))
                return CB_ERR;
            return insert(index < 0 ? m_items.size() : size_t(index), text);
        case CB_DELETESTRING:
            if (index < 0 || index >= int(m_items.size()))
                return CB_ERR;
            m_items.erase(m_items.begin() + index);
            choice()->Delete(unsigned(index));
            // Deleting the selected item clears the selection, and deleting one before it moves
            // the selection down by one.
            if (m_selection == index)
                m_selection = -1;
            else if (m_selection > index)
                --m_selection;
            return LRESULT(m_items.size());
        case CB_RESETCONTENT:
            m_items.clear();
            choice()->Clear();
            m_selection = -1;
            return 0;
        case CB_GETCOUNT: return LRESULT(m_items.size());
        case CB_GETCURSEL: return m_selection;
        case CB_SETCURSEL:
            // An out-of-range index, -1 included, clears the selection and returns CB_ERR.
            if (index < 0 || index >= int(m_items.size())) {
                select(-1);
                return CB_ERR;
            }
            select(index);
            return index;
        case CB_GETLBTEXTLEN:
            return index >= 0 && index < int(m_items.size())
                       ? LRESULT(m_items[size_t(index)].size())
                       : CB_ERR;
        case CB_GETLBTEXT:
            if (index < 0 || index >= int(m_items.size()) || !lParam)
                return CB_ERR;
            // Copies the text and its terminating zero, so the buffer needs CB_GETLBTEXTLEN + 1
            // bytes.
            std::memcpy(reinterpret_cast<char*>(lParam), m_items[size_t(index)].c_str(),
                        m_items[size_t(index)].size() + 1);
            return LRESULT(m_items[size_t(index)].size());
        case WM_GETTEXT:
        case WM_GETTEXTLENGTH:
            // The window text is refreshed to the selected item, or empty with no selection,
            // before the base class answers.
            m_text = m_selection >= 0 ? m_items[size_t(m_selection)] : "";
            return Window::handleMessage(msg, wParam, lParam);
        default: return Window::handleMessage(msg, wParam, lParam);
        }
    }

    void chosen(int index) {
        m_selection = index;
        notifyParent(*this, CBN_SELCHANGE);
    }

    wxChoice* choice() const { return static_cast<wxChoice*>(m_native); }

private:
    LRESULT insert(size_t at, const char* text) {
        m_items.insert(m_items.begin() + ptrdiff_t(at), text ? text : "");
        choice()->Insert(wxString::FromUTF8(text ? text : ""), unsigned(at));
        // Inserting at or before the selection moves it up one: with selection 2, an insert at 2
        // makes it 3. A selection of -1 stays -1.
        if (m_selection >= int(at))
            ++m_selection;
        return LRESULT(at);
    }

    void select(int index) {
        m_selection = index;
        choice()->SetSelection(index);  // raises no event, as CB_SETCURSEL notifies nothing
    }

    std::vector<std::string> m_items;
    int m_selection = -1;
};

}  // namespace

std::unique_ptr<Window> makeComboBox() {
    return std::make_unique<ComboWindow>();
}

}  // namespace user
