// Dialog items by identifier: their handles, texts, numbers and check states.
#include <cstdio>
#include <string>

#include "Dialog.h"

using namespace user;

HWND GetDlgItem(HWND dlg, int id) {
    DialogWindow* d = findDialog(dlg);
    Window* c = d ? d->childById(id) : nullptr;
    return c ? c->m_handle : nullptr;
}

int GetDlgCtrlID(HWND wnd) {
    Window* w = findWindow(wnd);
    return w && w->parentDialog() ? w->m_id : 0;
}

BOOL SetDlgItemTextA(HWND dlg, int id, LPCSTR text) {
    return SetWindowTextA(GetDlgItem(dlg, id), text);
}

UINT GetDlgItemTextA(HWND dlg, int id, LPSTR buf, int size) {
    return UINT(GetWindowTextA(GetDlgItem(dlg, id), buf, size));
}

BOOL SetDlgItemInt(HWND dlg, int id, UINT value, BOOL isSigned) {
    char text[16];
    std::snprintf(text, sizeof text, isSigned ? "%d" : "%u", isSigned ? int(value) : value);
    return SetDlgItemTextA(dlg, id, text);
}

UINT GetDlgItemInt(HWND dlg, int id, BOOL* translated, BOOL isSigned) {
    if (translated)
        *translated = FALSE;
    HWND item = GetDlgItem(dlg, id);
    if (!item)
        return 0;
    std::string text(size_t(GetWindowTextLengthA(item)) + 1, '\0');
    GetWindowTextA(item, text.data(), int(text.size()));
    const char* p = text.c_str();
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*p))
        ++p;
    bool negative = false;
    if (isSigned && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return 0;
    uint64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + uint64_t(*p - '0');
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    while (blank(*p))
        ++p;
    if (*p)
        return 0;
    if (isSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (translated)
        *translated = TRUE;
    return negative ? UINT(0u - uint32_t(value)) : UINT(value);
}

UINT IsDlgButtonChecked(HWND dlg, int id) {
    return UINT(SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0));
}

BOOL CheckDlgButton(HWND dlg, int id, UINT check) {
    HWND b = GetDlgItem(dlg, id);
    if (!b)
        return FALSE;
    SendMessageA(b, BM_SETCHECK, check, 0);
    return TRUE;
}
