// CDC and CPaintDC over the window manager's paint calls and gdi/'s memory contexts.
#include "mfc/Afx.h"

CDC::~CDC() {
    DeleteDC();
}

BOOL CDC::Attach(HDC dc) {
    if (m_hDC != nullptr || dc == nullptr)
        return FALSE;
    m_hDC = dc;
    m_bOwned = FALSE;
    return TRUE;
}

HDC CDC::Detach() {
    HDC dc = m_hDC;
    m_hDC = nullptr;
    m_bOwned = FALSE;
    return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) {
    if (m_hDC != nullptr)
        return FALSE;
    m_hDC = ::CreateCompatibleDC(dc != nullptr ? dc->m_hDC : nullptr);
    m_bOwned = m_hDC != nullptr ? TRUE : FALSE;
    return m_bOwned;
}

// Only a context this object created is deleted; an attached one belongs to its creator.
BOOL CDC::DeleteDC() {
    if (m_hDC == nullptr || !m_bOwned)
        return FALSE;
    BOOL ok = ::DeleteDC(m_hDC);
    m_hDC = nullptr;
    m_bOwned = FALSE;
    return ok;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWndPaint(wnd->m_hWnd) {
    Attach(::BeginPaint(m_hWndPaint, &m_ps));
}

CPaintDC::~CPaintDC() {
    ::EndPaint(m_hWndPaint, &m_ps);
    Detach();
}
