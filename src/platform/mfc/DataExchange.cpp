// Data exchange and validation between a dialog's members and its controls. A failure is
// reported once, in a message box captioned with the application's name, and stops the
// rest of the exchange through m_bFailed.
#include <cstring>
#include <string>

#include "HandleMap.h"
#include "WinApp.h"
#include "mfc/Afx.h"

namespace {

// TRUE when the class name is the edit class; a name longer than the 32-byte buffer is cut and
// never matches.
BOOL isEdit(HWND wnd) {
    char cls[32] = {};
    ::GetClassNameA(wnd, cls, sizeof cls);
    return std::strcmp(cls, WC_EDITA) == 0 ? TRUE : FALSE;
}

// Judged from the template, not the live window: only plain or automatic radio styles count, so
// check boxes in the group take no index.
BOOL isRadio(const DialogItemTemplate& item) {
    DWORD type = item.style & BS_TYPEMASK;
    return std::strcmp(item.cls, WC_BUTTONA) == 0 &&
           (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
}

// Registers the library's default texts first, so the id loads even when the program has no
// resource for it.
CString libraryString(UINT id) {
    mfc::registerLibraryStrings();
    CString text;
    text.LoadString(id);
    return text;
}

// The box is owned by the dialog and shown before Fail moves the focus; every later DDX and DDV
// call then returns at once.
void reportFailure(CDataExchange* pDX, const char* text) {
    ::MessageBoxA(pDX->m_pDlgWnd->m_hWnd, text, mfc::appName(), MB_OK | MB_ICONEXCLAMATION);
    pDX->Fail();
}

// The class library's message formatting: %1 and %2 stand for the arguments.
std::string formatMessage(const char* pattern, const std::string& arg1, const std::string& arg2) {
    std::string out;
    for (const char* p = pattern; *p != '\0'; ++p) {
        // Only %1 and %2 are replaced; any other %, a trailing one included, is copied as it is.
        // For example, "from %1 to %2" with 1 and 10 gives "from 1 to 10".
        if (p[0] == '%' && (p[1] == '1' || p[1] == '2')) {
            out += p[1] == '1' ? arg1 : arg2;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dlg, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlg) {}

HWND CDataExchange::PrepareCtrl(int id) {
    // Remembered so Fail can focus the control whose value was rejected; NULL when the dialog has
    // no such id.
    m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
    return PrepareCtrl(id);
}

void CDataExchange::Fail() {
    // A failure before any control was prepared only sets the flag.
    if (m_hWndLastControl != nullptr) {
        ::SetFocus(m_hWndLastControl);
        // An edit shows its whole text selected, ready to be typed over.
        if (isEdit(m_hWndLastControl))
            ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    m_bFailed = TRUE;
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
    if (pDX->m_bFailed)
        return;
    pDX->PrepareEditCtrl(id);
    HWND dlg = pDX->m_pDlgWnd->m_hWnd;
    if (!pDX->m_bSaveAndValidate) {
        ::SetDlgItemInt(dlg, id, static_cast<UINT>(value), TRUE);
        return;
    }
    BOOL translated = FALSE;
    int read = static_cast<int>(::GetDlgItemInt(dlg, id, &translated, TRUE));
    // Text that is not a signed whole number leaves value untouched.
    if (!translated) {
        reportFailure(pDX, libraryString(AFX_IDP_PARSE_INT));
        return;
    }
    value = read;
}

// Checks only when saving, after the matching DDX_Text; for example, 0 against 1 to 10 reports the
// range message with 1 and 10.
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minimum, int maximum) {
    if (pDX->m_bFailed || !pDX->m_bSaveAndValidate)
        return;
    if (value >= minimum && value <= maximum)
        return;
    std::string text = formatMessage(libraryString(AFX_IDP_PARSE_INT_RANGE),
                                     std::to_string(minimum), std::to_string(maximum));
    reportFailure(pDX, text.c_str());
}

void DDX_Radio(CDataExchange* pDX, int firstId, int& value) {
    if (pDX->m_bFailed)
        return;
    pDX->PrepareCtrl(firstId);
    HWND dlg = pDX->m_pDlgWnd->m_hWnd;
    // Only dialogs attached by the library carry a template; for any other window value is left
    // unchanged, not even reset.
    const DialogTemplate* tmpl = mfc::dialogTemplate(dlg);
    if (tmpl == nullptr)
        return;
    // An id not in the template leaves first at itemCount, so saving yields -1.
    int first = 0;
    while (first < tmpl->itemCount && tmpl->items[first].id != firstId)
        ++first;
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs in template order from the first button up to the next control that
    // starts a group; only radio buttons count for the index.
    int index = 0;
    for (int i = first; i < tmpl->itemCount; ++i) {
        const DialogItemTemplate& item = tmpl->items[i];
        if (i > first && (item.style & WS_GROUP) != 0)
            break;
        if (!isRadio(item))
            continue;
        HWND button = ::GetDlgItem(dlg, item.id);
        if (pDX->m_bSaveAndValidate) {
            // If several buttons are checked, the last one in template order wins.
            if (button != nullptr && ::SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else if (button != nullptr) {
            ::SendMessageA(button, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
        ++index;
    }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
    if (pDX->m_bFailed)
        return;
    HWND button = pDX->PrepareCtrl(id);
    if (pDX->m_bSaveAndValidate) {
        value = static_cast<int>(::SendMessageA(button, BM_GETCHECK, 0, 0));
        return;
    }
    // Unchecked, checked and indeterminate are the only states; anything else shows unchecked.
    if (value < 0 || value > 2)
        value = 0;
    ::SendMessageA(button, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
    if (pDX->m_bFailed)
        return;
    HWND combo = pDX->PrepareCtrl(id);
    // Saving gives CB_ERR (-1) when nothing is selected.
    if (pDX->m_bSaveAndValidate)
        index = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    else
        ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
    if (pDX->m_bFailed)
        return;
    pDX->PrepareCtrl(id);
    // Attaches only once, so repeated exchanges keep the same object.
    if (control.m_hWnd == nullptr)
        control.SubclassDlgItem(static_cast<UINT>(id), pDX->m_pDlgWnd);
}

// FALSE when any step failed; its message has already been shown.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}
