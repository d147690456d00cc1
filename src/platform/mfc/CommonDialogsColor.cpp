// CColorDialog: the toolkit's native colour chooser with the class library's set-up of the
// CHOOSECOLOR record and its process-wide custom colours.
#include <wx/colordlg.h>

#include <array>
#include <utility>

#include "CommonDialogs.h"
#include "user/ModalWindows.h"
#include "mfc/CommonDialogHooks.h"

namespace {

constexpr int CustomColorCount = 16;

ColorDialogHook& colorHook() {
    static ColorDialogHook hook;  // user-interface thread only
    return hook;
}

// Shared by every colour dialog for the life of the process, white at first; not saved.
// User-interface thread only.
COLORREF* customColors() {
    static std::array<COLORREF, CustomColorCount> colors = [] {
        std::array<COLORREF, CustomColorCount> white;
        white.fill(RGB(255, 255, 255));
        return white;
    }();
    return colors.data();
}

wxColour toNative(COLORREF c) {
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF fromNative(const wxColour& c) {
    return RGB(c.Red(), c.Green(), c.Blue());
}

int runNative(HWND owner, const ColorDialogRequest& request, COLORREF* chosen) {
    wxColourData data;
    data.SetChooseFull((request.flags & CC_FULLOPEN) != 0);
    if (request.flags & CC_RGBINIT)
        data.SetColour(toNative(request.initial));
    for (int i = 0; i < CustomColorCount; ++i)
        data.SetCustomColour(i, toNative(request.customColors[i]));
    ModalFocus keep(owner);
    wxColourDialog dialog(userNativeWindow(owner), &data);
    const bool ok = dialog.ShowModal() == wxID_OK;
    // The platform keeps the custom colours the operator edited, whichever way it closed.
    const wxColourData& result = dialog.GetColourData();
    for (int i = 0; i < CustomColorCount; ++i) {
        const wxColour c = result.GetCustomColour(i);
        if (c.IsOk())
            request.customColors[i] = fromNative(c);
    }
    if (!ok)
        return IDCANCEL;
    *chosen = fromNative(result.GetColour());
    return IDOK;
}

}  // namespace

void afxSetColorDialogHook(ColorDialogHook answer) {
    colorHook() = std::move(answer);
}

CColorDialog::CColorDialog(COLORREF initial, DWORD flags, CWnd* parent) : m_pParent(parent) {
    m_cc.lStructSize = sizeof(CHOOSECOLORA);
    m_cc.hwndOwner = parent ? parent->m_hWnd : nullptr;
    m_cc.rgbResult = initial;
    m_cc.lpCustColors = customColors();
    // The class library always hooks the dialog, and asks for the initial colour only when
    // there is one: a black initial colour leaves the dialog without a preselection.
    m_cc.Flags = flags | CC_ENABLEHOOK | (initial != 0 ? CC_RGBINIT : 0);
}

INT_PTR CColorDialog::DoModal() {
    const HWND owner = m_cc.hwndOwner ? m_cc.hwndOwner : mfc::commonDialogOwner(m_pParent);
    const ColorDialogRequest request{m_cc.rgbResult, m_cc.Flags,
                                     m_cc.lpCustColors ? m_cc.lpCustColors : customColors()};
    COLORREF chosen = 0;
    const ColorDialogHook hook = colorHook();  // the hook may replace itself while it runs
    const int result = hook ? hook(request, &chosen) : runNative(owner, request, &chosen);
    if (result != IDOK)
        return IDCANCEL;
    m_cc.rgbResult = chosen & 0x00FFFFFF;
    return IDOK;
}
