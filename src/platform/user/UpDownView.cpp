// The up-down control's two arrows drawn with the toolkit's renderer.
#include "UpDownView.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/settings.h>

namespace user {

// Every input the arrows take arrives through the bindings below; m_repeat is owned by this
// window, so its ticks come back as wxEVT_TIMER to onRepeat.
UpDownView::UpDownView(wxWindow* parent, const wxRect& rect, bool horizontal,
                       std::function<void(int)> step)
    : wxWindow(parent, wxID_ANY, rect.GetPosition(), rect.GetSize(), wxBORDER_NONE),
      m_horizontal(horizontal),
      m_repeat(this),
      m_step(std::move(step)) {
    // The paint handler covers the whole client area itself, so the toolkit skips its own erase
    // and the buffered DC avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &UpDownView::onPaint, this);
    for (auto t : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_LEFT_UP})
        Bind(t, &UpDownView::onMouse, this);
    Bind(wxEVT_MOTION, [this](wxMouseEvent& e) { pointerAt(e.GetPosition()); });
    // Losing the capture ends the hold, so a held arrow cannot keep repeating without a button up.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { release(); });
    Bind(wxEVT_TIMER, &UpDownView::onRepeat, this);
}

namespace {

// The first repeat waits as long as a held key does; then about twelve steps a second.
constexpr int RepeatDelayMs = 500;
constexpr int RepeatIntervalMs = 80;

// The step of an arrow held for heldMs: 1, then 5 after 2 s and 20 after 5 s, the platform's
// default acceleration.
int upDownIncrement(int64_t heldMs) {
    // For example, 3000 ms held gives 5 and 6000 ms gives 20.
    return heldMs >= 5000 ? 20 : heldMs >= 2000 ? 5 : 1;
}

}  // namespace

void UpDownView::press(int half) {
    m_pressedHalf = half;
    m_pointerOff = false;
    m_pressedAt = std::chrono::steady_clock::now();
    Refresh();
    // The first step is immediate; the timer is one-shot and onRepeat re-arms it for each later
    // repeat.
    m_repeat.StartOnce(RepeatDelayMs);
    m_step(half);
}

void UpDownView::release() {
    m_repeat.Stop();
    m_pressedHalf = 0;
    m_pointerOff = false;
    Refresh();
}

void UpDownView::pointerAt(wxPoint pt) {
    if (m_pressedHalf == 0)
        return;
    // Off means outside the control or over the other arrow.
    const bool off = !wxRect(GetClientSize()).Contains(pt) || halfAt(pt) != m_pressedHalf;
    if (off != m_pointerOff) {
        m_pointerOff = off;
        Refresh();
    }
}

void UpDownView::onRepeat(wxTimerEvent&) {
    // A control disabled mid-hold stops repeating at the next tick.
    if (m_pressedHalf == 0 || !IsEnabled()) {
        release();
        return;
    }
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_pressedAt);
    // The timer is re-armed even while paused, so repeats resume as soon as the pointer comes
    // back; held counts from the press, so a pause keeps the acceleration reached.
    m_repeat.StartOnce(RepeatIntervalMs);
    if (m_pointerOff)
        return;
    // For example, the -1 half held for 6 s steps by -20.
    m_step(m_pressedHalf * upDownIncrement(held.count()));
}

int UpDownView::halfAt(wxPoint pt) const {
    wxSize s = GetClientSize();
    // Horizontal: the right half is +1, and a width of 15 puts x = 7 on it; vertical: the top half
    // is +1.
    if (m_horizontal)
        return pt.x >= s.x / 2 ? 1 : -1;
    return pt.y < s.y / 2 ? 1 : -1;
}

void UpDownView::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize s = GetClientSize();
    // With an odd size the extra pixel goes to the right half when horizontal and to the bottom
    // half when vertical, matching halfAt's split.
    wxRect first, second;  // the +1 half, the -1 half
    if (m_horizontal) {
        second = wxRect(0, 0, s.x / 2, s.y);
        first = wxRect(s.x / 2, 0, s.x - s.x / 2, s.y);
    } else {
        first = wxRect(0, 0, s.x, s.y / 2);
        second = wxRect(0, s.y / 2, s.x, s.y - s.y / 2);
    }
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(wxRect(s));
    const wxColour arrow = IsEnabled() ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                       : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    for (int half : {1, -1}) {
        wxRect r = half > 0 ? first : second;
        // Square corners: two halves of one narrow control.
        const bool sunk = m_pressedHalf == half && !m_pointerOff;
        dc.SetBrush(wxBrush(sunk ? wxColour(200, 200, 200) : wxColour(232, 232, 232)));
        dc.SetPen(wxPen(wxColour(150, 150, 150)));
        dc.DrawRectangle(r);
        const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
        // The arrow's half-size is a quarter of the half's shorter side, at least 2 pixels.
        const int a = std::max(2, std::min(r.width, r.height) / 4);
        wxPoint tri[3];
        if (m_horizontal) {
            const int d = half > 0 ? 1 : -1;
            tri[0] = {cx - d * a / 2, cy - a};
            tri[1] = {cx - d * a / 2, cy + a};
            tri[2] = {cx + d * (a - a / 2), cy};
        } else {
            // For the +1 half d is -1, so the apex lies above the centre and the arrow points up.
            const int d = half > 0 ? -1 : 1;
            tri[0] = {cx - a, cy - d * a / 2};
            tri[1] = {cx + a, cy - d * a / 2};
            tri[2] = {cx, cy + d * (a - a / 2)};
        }
        dc.SetBrush(wxBrush(arrow));
        dc.SetPen(wxPen(arrow));
        dc.DrawPolygon(3, tri);
    }
}

void UpDownView::onMouse(wxMouseEvent& e) {
    if (!IsEnabled())
        return;
    if (e.GetEventType() == wxEVT_LEFT_UP) {
        if (HasCapture())
            ReleaseMouse();
        release();
        return;
    }
    // Capturing keeps motion and the button up arriving when the pointer leaves the control; a
    // double click presses again like a second button down.
    if (!HasCapture())
        CaptureMouse();
    press(halfAt(e.GetPosition()));
}

}  // namespace user
