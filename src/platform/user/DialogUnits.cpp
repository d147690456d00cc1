// Dialog units: the template's coordinates in its font's base units, and the font itself.
#include "Dialog.h"
#include "kernel/WinKernel.h"

namespace user {

wxFont dialogFont(int pointSize) {
    // The templates' Japanese UI fonts; the pixel height that 96 dots per inch give.
    wxFont font(wxFontInfo(wxSize(0, MulDiv(pointSize, 4, 3))).FaceName("IPAGothic"));
    return font;
}

int dialogUnitsX(const DialogWindow& dlg, int du) {
    return MulDiv(du, 7 * dlg.m_pointSize, 4 * 9);
}

int dialogUnitsY(const DialogWindow& dlg, int du) {
    return MulDiv(du, 12 * dlg.m_pointSize, 8 * 9);
}

}  // namespace user

using namespace user;

BOOL MapDialogRect(HWND dlg, LPRECT rect) {
    DialogWindow* d = findDialog(dlg);
    if (!d || !rect)
        return FALSE;
    *rect = {dialogUnitsX(*d, rect->left), dialogUnitsY(*d, rect->top),
             dialogUnitsX(*d, rect->right), dialogUnitsY(*d, rect->bottom)};
    return TRUE;
}
