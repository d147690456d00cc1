// The main dialog's settings controls: the twelve area fields, the method radios, the
// coefficient slider, the show-areas check and the colour swatches. Each handler writes the
// shared settings, so the pipeline uses the new value from its next frame.
#include <iterator>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "TessaroDlg.h"
#include "ViewPanels.h"
#include "resource.h"

namespace {

enum class Bound { Position, Size };
enum class Axis { X, Y };

struct AreaField {
    int id;
    AREA ADJUST_VALUES::*area;
    int AREA::*value;
    Bound bound;
    Axis axis;
};

const AreaField kAreaFields[] = {
    {IDC_AREA_X, &ADJUST_VALUES::Area, &AREA::x, Bound::Position, Axis::X},
    {IDC_AREA_Y, &ADJUST_VALUES::Area, &AREA::y, Bound::Position, Axis::Y},
    {IDC_AREA_WIDTH, &ADJUST_VALUES::Area, &AREA::width, Bound::Size, Axis::X},
    {IDC_AREA_HEIGHT, &ADJUST_VALUES::Area, &AREA::height, Bound::Size, Axis::Y},
    {IDC_WHITE_X, &ADJUST_VALUES::WhiteArea, &AREA::x, Bound::Position, Axis::X},
    {IDC_WHITE_Y, &ADJUST_VALUES::WhiteArea, &AREA::y, Bound::Position, Axis::Y},
    {IDC_WHITE_WIDTH, &ADJUST_VALUES::WhiteArea, &AREA::width, Bound::Size, Axis::X},
    {IDC_WHITE_HEIGHT, &ADJUST_VALUES::WhiteArea, &AREA::height, Bound::Size, Axis::Y},
    {IDC_BLACK_X, &ADJUST_VALUES::BlackArea, &AREA::x, Bound::Position, Axis::X},
    {IDC_BLACK_Y, &ADJUST_VALUES::BlackArea, &AREA::y, Bound::Position, Axis::Y},
    {IDC_BLACK_WIDTH, &ADJUST_VALUES::BlackArea, &AREA::width, Bound::Size, Axis::X},
    {IDC_BLACK_HEIGHT, &ADJUST_VALUES::BlackArea, &AREA::height, Bound::Size, Axis::Y},
};

enum Swatch { kAreaSwatch, kWhiteSwatch, kBlackSwatch };
constexpr COLORREF ADJUST_VALUES::*kSwatchColors[] = {
    &ADJUST_VALUES::AreaColor, &ADJUST_VALUES::WhiteAreaColor, &ADJUST_VALUES::BlackAreaColor};

}  // namespace

void CTessaroDlg::OnChangeAreaField(int field) {
    if (!m_bInitialized)
        return;
    const AreaField& f = kAreaFields[field];
    // Text that is no number reads as 0, then takes the lower bound.
    int v = static_cast<int>(GetDlgItemInt(f.id, nullptr, TRUE));
    const int size = f.axis == Axis::X ? ImgAcqCtrl.m_nXsize : ImgAcqCtrl.m_nYsize;
    if (f.bound == Bound::Position) {
        if (v < 0)
            v = 0;
        if (v >= size)
            v = size - 1;
    } else {
        if (v < 1)
            v = 1;
        if (v > size)
            v = size;
    }
    AdjustSettings.Update([&](ADJUST_VALUES& s) { (s.*f.area).*f.value = v; });
    InvalidateRect(&ViewPanels.video, TRUE);
}

void CTessaroDlg::OnChangeAreaX() {
    OnChangeAreaField(0);
}
void CTessaroDlg::OnChangeAreaY() {
    OnChangeAreaField(1);
}
void CTessaroDlg::OnChangeAreaWidth() {
    OnChangeAreaField(2);
}
void CTessaroDlg::OnChangeAreaHeight() {
    OnChangeAreaField(3);
}
void CTessaroDlg::OnChangeWhiteX() {
    OnChangeAreaField(4);
}
void CTessaroDlg::OnChangeWhiteY() {
    OnChangeAreaField(5);
}
void CTessaroDlg::OnChangeWhiteWidth() {
    OnChangeAreaField(6);
}
void CTessaroDlg::OnChangeWhiteHeight() {
    OnChangeAreaField(7);
}
void CTessaroDlg::OnChangeBlackX() {
    OnChangeAreaField(8);
}
void CTessaroDlg::OnChangeBlackY() {
    OnChangeAreaField(9);
}
void CTessaroDlg::OnChangeBlackWidth() {
    OnChangeAreaField(10);
}
void CTessaroDlg::OnChangeBlackHeight() {
    OnChangeAreaField(11);
}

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
