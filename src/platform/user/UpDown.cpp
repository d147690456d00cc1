// The up-down control (msctls_updown32), drawn by us: a buddy before it in template order
// with UDS_AUTOBUDDY, placed at the buddy's edge with UDS_ALIGNRIGHT / UDS_ALIGNLEFT, steps
// within its range and writes the buddy's text with UDS_SETBUDDYINT.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Controls.h"
#include "Dialog.h"
#include "UpDownView.h"
#include "HandleTable.h"
#include "user/Toolkit.h"

namespace user {

namespace {

class UpDownWindow : public Window {
public:
    UpDownWindow() : Window(Kind::UpDown, UPDOWN_CLASSA) {}

    void create(DialogWindow& dlg) override {
        if ((m_style & UDS_AUTOBUDDY) && dlg.m_children.size() >= 2)
            setBuddy(dlg.m_children[dlg.m_children.size() - 2]->m_handle);
        const HWND wnd = m_handle;
        m_view = new UpDownView(dlg.m_client, rect(), (m_style & UDS_HORZ) != 0, [wnd](int delta) {
            if (Window* w = findWindow(wnd))
                upDownStep(*w, delta);
        });
        m_native = m_view;
        fitNative(dlg, *this);
    }

    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case UDM_SETRANGE:
            // MAKELPARAM(upper, lower), each a 16-bit signed value.
            m_upper = short(LOWORD(lParam));
            m_lower = short(HIWORD(lParam));
            return 0;
        case UDM_GETRANGE: return MAKELONG(m_upper, m_lower);
        case UDM_SETRANGE32:
            m_lower = int(wParam);
            m_upper = int(lParam);
            return 0;
        case UDM_GETRANGE32:
            if (wParam)
                *reinterpret_cast<int*>(wParam) = m_lower;
            if (lParam)
                *reinterpret_cast<int*>(lParam) = m_upper;
            return 0;
        case UDM_SETPOS: return setPos(short(LOWORD(lParam)));
        case UDM_SETPOS32: return setPos(int(lParam));
        case UDM_GETPOS: {
            bool ok = readPos();
            return MAKELONG(m_pos,
                            ok ? 0 : 1);  // the high word reports a buddy text that is no number
        }
        case UDM_GETPOS32: {
            bool ok = readPos();
            if (lParam)
                *reinterpret_cast<BOOL*>(lParam) = ok ? FALSE : TRUE;
            return m_pos;
        }
        case UDM_SETBUDDY: {
            HWND previous = m_buddy;
            setBuddy(reinterpret_cast<HWND>(wParam));
            if (m_native)
                applyRect();
            return reinterpret_cast<LRESULT>(previous);
        }
        case UDM_GETBUDDY: return reinterpret_cast<LRESULT>(m_buddy);
        default: return Window::handleMessage(msg, wParam, lParam);
        }
    }

    // One arrow step: from the buddy's current value towards the upper limit (delta > 0) or
    // the lower one, stopping at the limit (or wrapping with UDS_WRAP).
    void step(int delta) {
        if (!enabled())
            return;
        readPos();
        const int lo = std::min(m_lower, m_upper), hi = std::max(m_lower, m_upper);
        int next = m_pos + (m_upper >= m_lower ? delta : -delta);
        if (next < lo || next > hi) {
            if (!(m_style & UDS_WRAP))
                next = std::clamp(next, lo, hi);
            else
                next = next < lo ? hi : lo;
        }
        if (next == m_pos)
            return;
        m_pos = next;
        writeBuddy();
        const UINT msg = (m_style & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
        scrollParent(*this, msg, SB_THUMBPOSITION, m_pos);
        scrollParent(*this, msg, SB_ENDSCROLL, m_pos);
    }

    HWND buddy() const { return m_buddy; }
    UpDownView* view() const { return m_view; }

private:
    wxRect rect() const {
        return {m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top};
    }

    void setBuddy(HWND buddy) {
        m_buddy = buddy;
        Window* b = findWindow(buddy);
        if (!b || !(m_style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)))
            return;
        // The buddy gives up the up-down's width at that side; the up-down takes the buddy's
        // top and height there.
        const int width = m_rect.right - m_rect.left;
        RECT br = b->m_rect;
        if (m_style & UDS_ALIGNRIGHT) {
            br.right -= width;
            m_rect = {br.right, br.top, br.right + width, br.bottom};
        } else {
            br.left += width;
            m_rect = {br.left - width, br.top, br.left, br.bottom};
        }
        b->m_rect = br;
        b->applyRect();
        setPaintBounds(m_handle, m_rect);
    }

    // The position from the buddy's text when it holds a number; FALSE when it does not.
    bool readPos() {
        Window* b = findWindow(m_buddy);
        if (!b || !(m_style & UDS_SETBUDDYINT))
            return true;
        std::string digits;
        for (char c : b->m_text)
            if (c != ',' && c != ' ')
                digits += c;
        char* end = nullptr;
        long value = std::strtol(digits.c_str(), &end, 10);
        if (digits.empty() || *end)
            return false;
        const int lo = std::min(m_lower, m_upper), hi = std::max(m_lower, m_upper);
        m_pos = int(std::clamp<long>(value, lo, hi));
        return value >= lo && value <= hi;
    }

    LRESULT setPos(int pos) {
        const int previous = m_pos;
        m_pos = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
        writeBuddy();
        return previous;
    }

    void writeBuddy() {
        if (!(m_style & UDS_SETBUDDYINT) || !m_buddy)
            return;
        char text[32];
        std::snprintf(text, sizeof text, "%d", m_pos);
        std::string s;
        // Without UDS_NOTHOUSANDS the digits come in groups of three.
        const char* digits = text[0] == '-' ? text + 1 : text;
        const size_t count = std::strlen(digits);
        if (digits != text)
            s += '-';
        for (size_t i = 0; i < count; ++i) {
            if (i > 0 && (count - i) % 3 == 0 && !(m_style & UDS_NOTHOUSANDS))
                s += ',';
            s += digits[i];
        }
        SetWindowTextA(m_buddy, s.c_str());  // the buddy then sends EN_CHANGE
    }

    // Until UDM_SETRANGE: the platform's default, minimum 100 and maximum 0.
    int m_lower = 100;
    int m_upper = 0;
    int m_pos = 0;
    HWND m_buddy = nullptr;
    UpDownView* m_view = nullptr;
};

}  // namespace

std::unique_ptr<Window> makeUpDown() {
    return std::make_unique<UpDownWindow>();
}

void upDownStep(Window& w, int delta) {
    if (w.kind() == Kind::UpDown)
        static_cast<UpDownWindow&>(w).step(delta);
}

UpDownView* upDownView(HWND updown) {
    Window* w = findWindow(updown);
    return w && w->kind() == Kind::UpDown ? static_cast<UpDownWindow*>(w)->view() : nullptr;
}

Window* arrowKeyUpDown(DialogWindow& dlg, HWND buddy) {
    for (auto& c : dlg.m_children)
        if (c->kind() == Kind::UpDown && (c->m_style & UDS_ARROWKEYS) &&
            static_cast<UpDownWindow*>(c.get())->buddy() == buddy)
            return c.get();
    return nullptr;
}

}  // namespace user
