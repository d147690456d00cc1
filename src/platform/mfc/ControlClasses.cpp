// The control classes: each call is the control's documented message.
#include "HandleMap.h"
#include "mfc/Afx.h"

namespace {

LRESULT send(HWND wnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return ::SendMessageA(wnd, msg, wParam, lParam);
}

}  // namespace

int CButton::GetCheck() const {
    return static_cast<int>(send(m_hWnd, BM_GETCHECK));
}

void CButton::SetCheck(int check) {
    send(m_hWnd, BM_SETCHECK, static_cast<WPARAM>(check));
}

int CComboBox::InsertString(int index, const char* text) {
    return static_cast<int>(
        send(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::AddString(const char* text) {
    return static_cast<int>(send(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CComboBox::GetCount() const {
    return static_cast<int>(send(m_hWnd, CB_GETCOUNT));
}

int CComboBox::GetCurSel() const {
    return static_cast<int>(send(m_hWnd, CB_GETCURSEL));
}

int CComboBox::SetCurSel(int index) {
    return static_cast<int>(send(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CComboBox::GetLBText(int index, char* buf) const {
    return static_cast<int>(
        send(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buf)));
}

// The 16-bit range message packs the upper limit in the low word.
void CSpinButtonCtrl::SetRange(short lower, short upper) {
    send(m_hWnd, UDM_SETRANGE, 0, MAKELPARAM(upper, lower));
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
    send(m_hWnd, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
    send(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
         reinterpret_cast<LPARAM>(&upper));
}

// Position messages of 16 bits, as the class library sends them: the previous position
// comes back in the low word.
int CSpinButtonCtrl::SetPos(int pos) {
    return static_cast<short>(LOWORD(send(m_hWnd, UDM_SETPOS, 0, MAKELPARAM(pos, 0))));
}

// The low word is the position; the high word is nonzero when the buddy's text is not one.
int CSpinButtonCtrl::GetPos() const {
    return static_cast<int>(send(m_hWnd, UDM_GETPOS));
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    return FromHandle(reinterpret_cast<HWND>(send(m_hWnd, UDM_GETBUDDY)));
}

void CSliderCtrl::SetRangeMin(int minimum, BOOL redraw) {
    send(m_hWnd, TBM_SETRANGEMIN, static_cast<WPARAM>(redraw), minimum);
}

void CSliderCtrl::SetRangeMax(int maximum, BOOL redraw) {
    send(m_hWnd, TBM_SETRANGEMAX, static_cast<WPARAM>(redraw), maximum);
}

void CSliderCtrl::SetRange(int minimum, int maximum, BOOL redraw) {
    send(m_hWnd, TBM_SETRANGE, static_cast<WPARAM>(redraw), MAKELPARAM(minimum, maximum));
}

int CSliderCtrl::GetRangeMin() const {
    return static_cast<int>(send(m_hWnd, TBM_GETRANGEMIN));
}

int CSliderCtrl::GetRangeMax() const {
    return static_cast<int>(send(m_hWnd, TBM_GETRANGEMAX));
}

void CSliderCtrl::SetPos(int pos) {
    send(m_hWnd, TBM_SETPOS, TRUE, pos);
}

int CSliderCtrl::GetPos() const {
    return static_cast<int>(send(m_hWnd, TBM_GETPOS));
}

CMenu* CMenu::FromHandle(HMENU menu) {
    return menu != nullptr ? mfc::temporaryMenu(menu) : nullptr;
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
    return ::AppendMenuA(m_hMenu, flags, id, text);
}
