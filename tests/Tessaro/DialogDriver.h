// Drives the program's dialogs in-process: modal runs with actions once the dialog shows,
// control texts and rectangles.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mfc/Afx.h"
#include "testing/UserDrivers.h"
#include "user/Toolkit.h"

// Runs dlg modally; act runs with the dialog's window once it is shown and must end it.
// Modal dialogs opened meanwhile (an About box, say) go to nested when given.
inline INT_PTR RunModal(CDialog& dlg, const std::function<void(HWND)>& act,
                        const std::function<void(HWND)>& nested = nullptr) {
    bool first = true;
    userSetModalDialogHook([&](HWND wnd) {
        if (first) {
            first = false;
            act(wnd);
        } else if (nested) {
            nested(wnd);
        } else {
            ADD_FAILURE() << "unexpected modal dialog";
            EndDialog(wnd, IDCANCEL);
        }
    });
    const INT_PTR result = dlg.DoModal();
    userSetModalDialogHook(nullptr);
    return result;
}

inline std::string WindowText(HWND wnd) {
    char text[512] = "";
    GetWindowTextA(wnd, text, sizeof text);
    return text;
}

inline std::string ItemText(HWND dlg, int id) {
    return WindowText(GetDlgItem(dlg, id));
}

inline RECT ItemRect(HWND dlg, int id) {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    GetWindowPlacement(GetDlgItem(dlg, id), &placement);
    return placement.rcNormalPosition;
}

// Dialog units x, y, cx, cy of dlg in client pixels: the dialog manager maps the position
// and the size each on its own.
inline RECT DialogUnits(HWND dlg, int x, int y, int cx, int cy) {
    RECT r = {x, y, cx, cy};
    MapDialogRect(dlg, &r);
    return {r.left, r.top, r.left + r.right, r.top + r.bottom};
}

inline void Click(HWND dlg, int id) {
    SendMessageA(GetDlgItem(dlg, id), BM_CLICK, 0, 0);
}

inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
