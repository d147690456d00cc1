// The main dialog's settings controls: the twelve area fields, the method radios, the
// coefficient slider, the show-areas check and the colour swatches. Each handler writes the
// shared settings, so the pipeline uses the new value from its next frame.
#include <algorithm>
#include <iterator>

#include "AdjustSettings.h"
#include "AreaFields.h"
#include "CImgAcqCtrl.h"
#include "TessaroDlg.h"
#include "ViewPanels.h"
#include "resource.h"

namespace {

enum Swatch { kAreaSwatch, kWhiteSwatch, kBlackSwatch };
constexpr COLORREF ADJUST_VALUES::*kSwatchColors[] = {
    &ADJUST_VALUES::AreaColor, &ADJUST_VALUES::WhiteAreaColor, &ADJUST_VALUES::BlackAreaColor};

}  // namespace

void CTessaroDlg::OnChangeAreaField(int id) {
    if (!m_bInitialized)
        return;
    const AreaField* f = std::find_if(std::begin(kAreaFields), std::end(kAreaFields),
                                      [id](const AreaField& field) { return field.id == id; });
    // Text that is no number reads as 0, then takes the lower bound; the upper bound wins
    // over the lower.
    const int typed = static_cast<int>(GetDlgItemInt(f->id, nullptr, TRUE));
    const int v = std::min(std::max(typed, areaFieldMinimum(*f)),
                           areaFieldMaximum(*f, ImgAcqCtrl.m_nXsize, ImgAcqCtrl.m_nYsize));
    AdjustSettings.Update([&](ADJUST_VALUES& s) { (s.*f->area).*f->value = v; });
    InvalidateRect(&ViewPanels.video, TRUE);
}

#define TESSARO_AREA_HANDLER(stem, edit, ...) \
    void CTessaroDlg::OnChange##stem() {      \
        OnChangeAreaField(edit);              \
    }
TESSARO_AREA_FIELDS(TESSARO_AREA_HANDLER)
#undef TESSARO_AREA_HANDLER

void CTessaroDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // Every scroll code alike: the position is read anew each time.
    if (pScrollBar != nullptr && pScrollBar->m_hWnd == m_sliderCoefficient.m_hWnd)
        SetDlgItemInt(IDC_COEFFICIENT, static_cast<UINT>(m_sliderCoefficient.GetPos()), TRUE);
    CDialogEx::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CTessaroDlg::OnChangeCoefficient() {
    if (!m_bInitialized)
        return;
    const int v = static_cast<int>(GetDlgItemInt(IDC_COEFFICIENT, nullptr, TRUE));
    AdjustSettings.Update([&](ADJUST_VALUES& s) { s.Normalize = v >= 0 ? v : 0; });
}

void CTessaroDlg::OnModeDfs() {
    AdjustSettings.Update([](ADJUST_VALUES& s) { s.AdjustMode = ADJUST_MODE_DFS; });
    m_nAdjustMode = ADJUST_MODE_DFS;
    ShowModeControls(ADJUST_MODE_DFS);
    InvalidateRect(nullptr, TRUE);
}

void CTessaroDlg::OnModeMtf() {
    AdjustSettings.Update([](ADJUST_VALUES& s) { s.AdjustMode = ADJUST_MODE_MTF; });
    m_nAdjustMode = ADJUST_MODE_MTF;
    ShowModeControls(ADJUST_MODE_MTF);
    InvalidateRect(nullptr, TRUE);
}

void CTessaroDlg::OnShowArea() {
    CWnd* check = GetDlgItem(IDC_SHOW_AREA);
    const int s = check != nullptr ? static_cast<int>(check->SendMessage(BM_GETCHECK)) : 0;
    AdjustSettings.Update([&](ADJUST_VALUES& v) { v.AreaDisp = s; });
    m_bShowArea = s != 0 ? 1 : 0;
    InvalidateRect(&ViewPanels.video, TRUE);
}

void CTessaroDlg::ChooseColor(int swatch) {
    COLORREF ADJUST_VALUES::*color = kSwatchColors[swatch];
    CColorDialog dlg(AdjustSettings.Get().*color, 0, nullptr);
    if (dlg.DoModal() != IDOK)
        return;
    const COLORREF chosen = dlg.GetColor();
    AdjustSettings.Update([&](ADJUST_VALUES& s) { s.*color = chosen; });
    InvalidateRect(nullptr, TRUE);
}

void CTessaroDlg::OnAreaColor() {
    ChooseColor(kAreaSwatch);
}
void CTessaroDlg::OnWhiteAreaColor() {
    ChooseColor(kWhiteSwatch);
}
void CTessaroDlg::OnBlackAreaColor() {
    ChooseColor(kBlackSwatch);
}
