// The trackbar class over the native slider: WM_HSCROLL (WM_VSCROLL when vertical) to the
// parent on every change by the operator; TBM_SETPOS notifies nothing.
#include <wx/slider.h>

#include "Controls.h"
#include "Dialog.h"

namespace user {

namespace {

class TrackbarWindow : public Window {
public:
    TrackbarWindow() : Window(Kind::Trackbar, TRACKBAR_CLASSA) {}

    void create(DialogWindow& dlg) override {
        long style = (m_style & TBS_VERT) ? wxSL_VERTICAL : wxSL_HORIZONTAL;
        if (m_style & TBS_VERT)
            style |= wxSL_INVERSE;  // the platform's vertical trackbar has its minimum on top
        auto* slider = new wxSlider(
            dlg.m_client, wxID_ANY, m_pos, m_min, m_max, wxPoint(m_rect.left, m_rect.top),
            wxSize(m_rect.right - m_rect.left, m_rect.bottom - m_rect.top), style);
        const HWND wnd = m_handle;
        const std::pair<wxEventTypeTag<wxScrollEvent>, UINT> codes[] = {
            {wxEVT_SCROLL_TOP, TB_TOP},
            {wxEVT_SCROLL_BOTTOM, TB_BOTTOM},
            {wxEVT_SCROLL_LINEUP, TB_LINEUP},
            {wxEVT_SCROLL_LINEDOWN, TB_LINEDOWN},
            {wxEVT_SCROLL_PAGEUP, TB_PAGEUP},
            {wxEVT_SCROLL_PAGEDOWN, TB_PAGEDOWN},
            {wxEVT_SCROLL_THUMBTRACK, TB_THUMBTRACK},
            {wxEVT_SCROLL_THUMBRELEASE, TB_THUMBPOSITION},
            {wxEVT_SCROLL_CHANGED, TB_ENDTRACK}};
        for (auto [type, code] : codes)
            slider->Bind(type, [wnd, code = code](wxScrollEvent&) {
                if (auto* t = findAs<TrackbarWindow>(wnd, Kind::Trackbar))
                    t->moved(code, t->slider()->GetValue());
            });
        m_native = slider;
        fitNative(dlg, *this);
    }

    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case TBM_GETPOS: return m_pos;
        case TBM_GETRANGEMIN: return m_min;
        case TBM_GETRANGEMAX: return m_max;
        case TBM_SETPOS: setPos(int(lParam)); return 0;
        case TBM_SETRANGE: setRange(short(LOWORD(lParam)), short(HIWORD(lParam))); return 0;
        case TBM_SETRANGEMIN: setRange(int(lParam), m_max); return 0;
        case TBM_SETRANGEMAX: setRange(m_min, int(lParam)); return 0;
        default: return Window::handleMessage(msg, wParam, lParam);
        }
    }

    // The operator moved the thumb to pos: the parent hears code. The position rides in the
    // high word only for the thumb codes, as documented.
    void moved(UINT code, int pos) {
        m_pos = std::clamp(pos, m_min, std::max(m_min, m_max));
        if (slider()->GetValue() != m_pos)
            slider()->SetValue(m_pos);
        const bool thumb = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
        scrollParent(*this, (m_style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, code,
                     thumb ? m_pos : 0);
    }

    int pos() const { return m_pos; }
    wxSlider* slider() const { return static_cast<wxSlider*>(m_native); }

private:
    void setPos(int pos) {
        m_pos = std::clamp(pos, m_min, std::max(m_min, m_max));
        slider()->SetValue(m_pos);
    }

    void setRange(int lo, int hi) {
        m_min = lo;
        m_max = hi;
        // The native slider needs a non-empty range; the control itself keeps what was set.
        slider()->SetRange(lo, std::max(hi, lo + 1));
        setPos(m_pos);
    }

    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
};

}  // namespace

std::unique_ptr<Window> makeTrackbar() {
    return std::make_unique<TrackbarWindow>();
}

void trackbarTo(Window& w, int pos) {
    if (w.kind() != Kind::Trackbar || !w.enabled())
        return;
    auto& t = static_cast<TrackbarWindow&>(w);
    const int from = t.pos();
    if (pos == from)
        return;
    // One step is what an arrow key does; a longer way is a drag of the thumb.
    if (pos == from + 1 || pos == from - 1) {
        t.moved(pos > from ? TB_LINEDOWN : TB_LINEUP, pos);
    } else {
        t.moved(TB_THUMBTRACK, pos);
        t.moved(TB_THUMBPOSITION, pos);
    }
    t.moved(TB_ENDTRACK, t.pos());
}

}  // namespace user
