// The main dialog's construction, data exchange, set-up, method groups and system menu.
#include "TessaroDlg.h"

#include <cstdio>
#include <iterator>

#include "AboutDlg.h"
#include "AdjustSettings.h"
#include "AreaFields.h"
#include "CImgAcqCtrl.h"
#include "DeviceList.h"
#include "FocusHistory.h"
#include "ViewPanels.h"
#include "resource.h"

BEGIN_MESSAGE_MAP(CTessaroDlg, CDialogEx)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_START_STOP, &CTessaroDlg::OnStartStop)
    ON_BN_CLICKED(IDC_CAPTURE_FORMAT, &CTessaroDlg::OnCaptureFormat)
    ON_BN_CLICKED(IDC_IMAGE_QUALITY, &CTessaroDlg::OnImageQuality)
    ON_BN_CLICKED(IDC_MODE_DFS, &CTessaroDlg::OnModeDfs)
    ON_BN_CLICKED(IDC_MODE_MTF, &CTessaroDlg::OnModeMtf)
    ON_WM_DESTROY()
    ON_WM_MOUSEMOVE()
    ON_WM_HSCROLL()
    ON_WM_LBUTTONDOWN()
// EN_CHANGE of each area field's edit to its OnChange<stem>.
#define TESSARO_AREA_ENTRY(stem, edit, ...) ON_EN_CHANGE(edit, &CTessaroDlg::OnChange##stem)
    TESSARO_AREA_FIELDS(TESSARO_AREA_ENTRY)
#undef TESSARO_AREA_ENTRY
    ON_BN_CLICKED(IDC_SHOW_AREA, &CTessaroDlg::OnShowArea)
    ON_BN_CLICKED(IDC_SAVE_IMAGE, &CTessaroDlg::OnSaveImage)
    ON_EN_CHANGE(IDC_COEFFICIENT, &CTessaroDlg::OnChangeCoefficient)
    ON_STN_DBLCLK(IDC_AREA_COLOR, &CTessaroDlg::OnAreaColor)
    ON_STN_DBLCLK(IDC_WHITE_AREA_COLOR, &CTessaroDlg::OnWhiteAreaColor)
    ON_STN_DBLCLK(IDC_BLACK_AREA_COLOR, &CTessaroDlg::OnBlackAreaColor)
END_MESSAGE_MAP()

CTessaroDlg::CTessaroDlg() : CDialogEx(IDD_TESSARO_DIALOG, nullptr) {
    // The icon comes from the resources registered at start-up.
    m_hIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
    m_szSaveFolder[0] = '\0';
}

CTessaroDlg::~CTessaroDlg() = default;

void CTessaroDlg::DoDataExchange(CDataExchange* pDX) {
    CDialogEx::DoDataExchange(pDX);
    // The radio group starting at IDC_MODE_DFS maps to an index: 0 for DFS, 1 for MTF.
    DDX_Radio(pDX, IDC_MODE_DFS, m_nAdjustMode);
    // kAreaFields is walked one group of kAreaFieldsPerGroup entries at a time: first each field's
    // value, then that group's spin controls.
    for (size_t group = 0; group < std::size(kAreaFields); group += kAreaFieldsPerGroup) {
        for (size_t i = group; i < group + kAreaFieldsPerGroup; ++i) {
            const AreaField& f = kAreaFields[i];
            DDX_Text(pDX, f.id, this->*f.member);
            // The validation follows its exchange directly because it checks the control just
            // exchanged. Each field's minimum comes from areaFieldMinimum and its maximum is 9999.
            DDV_MinMaxInt(pDX, this->*f.member, areaFieldMinimum(f), 9999);
        }
        for (size_t i = group; i < group + kAreaFieldsPerGroup; ++i)
            DDX_Control(pDX, kAreaFields[i].spinId, this->*kAreaFields[i].spin);
    }
    DDX_Text(pDX, IDC_COEFFICIENT, m_nCoefficient);
    // The same 1 to 10000 range that the slider gets in OnInitDialog.
    DDV_MinMaxInt(pDX, m_nCoefficient, 1, 10000);
    DDX_Check(pDX, IDC_SHOW_AREA, m_bShowArea);
    DDX_Control(pDX, IDC_SLIDER_COEFFICIENT, m_sliderCoefficient);
}

void FormatMainTitle(char (&title)[256], int width, int height, int deviceNo) {
    // deviceNo is 1-based; a number outside the list gives an empty name.
    const bool listed = deviceNo >= 1 && deviceNo <= static_cast<int>(DeviceList.size());
    const char* name = listed ? DeviceList[static_cast<size_t>(deviceNo) - 1].name : "";
    // snprintf cuts a title longer than 255 bytes and always terminates it.
    std::snprintf(title, sizeof title, "フォーカス調整 [%d x %d] - %s", width, height, name);
}

void CTessaroDlg::SetTitle() {
    char title[256];
    FormatMainTitle(title, ImgAcqCtrl.m_nXsize, ImgAcqCtrl.m_nYsize, ImgAcqCtrl.m_nDeviceNo);
    SetWindowText(title);
}

void CTessaroDlg::SetSpinRanges() {
    for (const AreaField& f : kAreaFields) {
        // The upper limit depends on the current frame size. SetRange takes short limits, hence
        // the casts.
        const int top = areaFieldMaximum(f, ImgAcqCtrl.m_nXsize, ImgAcqCtrl.m_nYsize);
        (this->*f.spin).SetRange(static_cast<short>(areaFieldMinimum(f)), static_cast<short>(top));
    }
}

namespace {

// The normal-position rectangle of a control, in the dialog's client pixels.
RECT controlRect(CWnd* dlg, int id) {
    // Zeroed so that a missing control yields an empty rectangle at 0, 0.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    CWnd* control = dlg->GetDlgItem(id);
    if (control != nullptr)
        control->GetWindowPlacement(&placement);
    // For a child window the normal position is given in the parent's client coordinates.
    return placement.rcNormalPosition;
}

// Shrinks each side by the given amount: {10, 10, 110, 90} inset by 2 becomes {12, 12, 108, 88}.
RECT inset(RECT r, int by) {
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

}  // namespace

BOOL CTessaroDlg::OnInitDialog() {
    // The members are filled before the base OnInitDialog, whose data exchange pushes them into
    // the controls.
    const ADJUST_VALUES s = AdjustSettings.Get();
    m_nAdjustMode = s.AdjustMode;
    for (const AreaField& f : kAreaFields)
        this->*f.member = (s.*f.area).*f.value;
    m_bShowArea = s.AreaDisp != 0 ? 1 : 0;
    m_nCoefficient = s.Normalize;
    m_szSaveFolder[0] = '\0';

    // The exchange writes every field; their change notifications find m_bInitialized false.
    CDialogEx::OnInitDialog();

    CMenu* sysMenu = GetSystemMenu(FALSE);
    if (sysMenu != nullptr) {
        CString about;
        about.LoadString(IDS_ABOUTBOX);
        // The About item and its separator are added only when the string loads.
        if (!about.IsEmpty()) {
            sysMenu->AppendMenu(MF_SEPARATOR);
            sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }

    // The same icon serves as both the large and the small icon.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    SetTitle();
    SetDlgItemInt(IDC_CURSOR_X, static_cast<UINT>(m_nCursorX), TRUE);
    SetDlgItemInt(IDC_CURSOR_Y, static_cast<UINT>(m_nCursorY), TRUE);

    // Panel rectangles are inset past the controls' frames: 2 pixels for the video, 1 for the
    // graph and zoom.
    ViewPanels.video = inset(controlRect(this, IDC_VIDEO), 2);
    ViewPanels.graph = inset(controlRect(this, IDC_GRAPH), 1);
    ViewPanels.zoom = inset(controlRect(this, IDC_ZOOM), 1);

    // Spin ranges are set after the exchange and follow the frame size.
    SetSpinRanges();
    m_sliderCoefficient.SetRangeMin(1, FALSE);
    m_sliderCoefficient.SetRangeMax(10000, FALSE);
    // The limits are set without redrawing; setting the position then moves the thumb to the
    // loaded coefficient.
    m_sliderCoefficient.SetPos(m_nCoefficient);

    ShowModeControls(m_nAdjustMode);

    // Swatch rectangles are kept in client pixels for the colour swatches.
    m_rcAreaSwatch = controlRect(this, IDC_AREA_COLOR);
    m_rcWhiteSwatch = controlRect(this, IDC_WHITE_AREA_COLOR);
    m_rcBlackSwatch = controlRect(this, IDC_BLACK_AREA_COLOR);

    // History is reset and the flag set last, so change notifications from the exchange above are
    // ignored.
    FocusHistory.Reset();
    m_bInitialized = true;
    return TRUE;
}

void CTessaroDlg::ShowModeControls(int mode) {
    static const int kMtfControls[] = {
        IDC_WHITE_GROUP,       IDC_WHITE_START_LABEL, IDC_WHITE_X,           IDC_SPIN_WHITE_X,
        IDC_WHITE_Y,           IDC_SPIN_WHITE_Y,      IDC_WHITE_SIZE_LABEL,  IDC_WHITE_WIDTH,
        IDC_SPIN_WHITE_WIDTH,  IDC_WHITE_HEIGHT,      IDC_SPIN_WHITE_HEIGHT, IDC_WHITE_COLOR_LABEL,
        IDC_WHITE_AREA_COLOR,  IDC_BLACK_GROUP,       IDC_BLACK_START_LABEL, IDC_BLACK_X,
        IDC_SPIN_BLACK_X,      IDC_BLACK_Y,           IDC_SPIN_BLACK_Y,      IDC_BLACK_SIZE_LABEL,
        IDC_BLACK_WIDTH,       IDC_SPIN_BLACK_WIDTH,  IDC_BLACK_HEIGHT,      IDC_SPIN_BLACK_HEIGHT,
        IDC_BLACK_COLOR_LABEL, IDC_BLACK_AREA_COLOR};
    static const int kDfsControls[] = {IDC_COEFFICIENT_GROUP, IDC_COEFFICIENT,
                                       IDC_SLIDER_COEFFICIENT};
    // Mode 0 (DFS) shows the coefficient controls; any other mode shows the white and black area
    // controls.
    const bool show = mode != 0;
    for (int id : kMtfControls)
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(show ? SW_SHOWNORMAL : SW_HIDE);
    for (int id : kDfsControls)
        if (CWnd* control = GetDlgItem(id))
            control->ShowWindow(show ? SW_HIDE : SW_SHOWNORMAL);
}

void CTessaroDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    // The low four bits of a system command are used by the system, so they are masked off before
    // comparing.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.DoModal();
    } else {
        // Every other system command goes to the default handling.
        CDialogEx::OnSysCommand(nID, lParam);
    }
}
