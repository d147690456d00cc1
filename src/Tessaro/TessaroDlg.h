// The main dialog: live picture, zoom, region frames, colour swatches and the focus graph;
// the area, method and coefficient controls; running and stopping the graph, the camera's
// pages and image saving. User-interface thread only.
#pragma once

#include <string>

#include "com/Com.h"
#include "RovUtil/RovUtil.h"
#include "mfc/Afx.h"

// Posted by the capture graph whenever it queues an event (a camera lost, a stream ended).
#define WM_GRAPHNOTIFY (WM_APP + 1)

// A field's range: a position runs from 0 to the picture's size - 1, a size from 1 to it.
enum class AreaBound { Position, Size };
enum class AreaAxis { X, Y };

// The twelve area fields, in data-exchange order, each once: the stem of its names (m_n<stem>,
// m_spin<stem>, OnChange<stem>), its edit and spin, the settings area and coordinate it edits,
// its bound and its axis. kAreaFields (AreaFields.h) is the table made of it; the members,
// the change handlers and their message-map entries are made of it too.
#define TESSARO_AREA_FIELDS(FIELD)                                                          \
    FIELD(AreaX, IDC_AREA_X, IDC_SPIN_AREA_X, Area, x, Position, X)                         \
    FIELD(AreaY, IDC_AREA_Y, IDC_SPIN_AREA_Y, Area, y, Position, Y)                         \
    FIELD(AreaWidth, IDC_AREA_WIDTH, IDC_SPIN_AREA_WIDTH, Area, width, Size, X)             \
    FIELD(AreaHeight, IDC_AREA_HEIGHT, IDC_SPIN_AREA_HEIGHT, Area, height, Size, Y)         \
    FIELD(WhiteX, IDC_WHITE_X, IDC_SPIN_WHITE_X, WhiteArea, x, Position, X)                 \
    FIELD(WhiteY, IDC_WHITE_Y, IDC_SPIN_WHITE_Y, WhiteArea, y, Position, Y)                 \
    FIELD(WhiteWidth, IDC_WHITE_WIDTH, IDC_SPIN_WHITE_WIDTH, WhiteArea, width, Size, X)     \
    FIELD(WhiteHeight, IDC_WHITE_HEIGHT, IDC_SPIN_WHITE_HEIGHT, WhiteArea, height, Size, Y) \
    FIELD(BlackX, IDC_BLACK_X, IDC_SPIN_BLACK_X, BlackArea, x, Position, X)                 \
    FIELD(BlackY, IDC_BLACK_Y, IDC_SPIN_BLACK_Y, BlackArea, y, Position, Y)                 \
    FIELD(BlackWidth, IDC_BLACK_WIDTH, IDC_SPIN_BLACK_WIDTH, BlackArea, width, Size, X)     \
    FIELD(BlackHeight, IDC_BLACK_HEIGHT, IDC_SPIN_BLACK_HEIGHT, BlackArea, height, Size, Y)

class CTessaroDlg : public CDialogEx {
public:
    CTessaroDlg();
    ~CTessaroDlg() override;

    // Shows the control groups of the method given (nonzero: MTF's white and black groups)
    // and hides those of the other.
    void ShowModeControls(int mode);

    HICON m_hIcon;
    int m_nAdjustMode = 0;
    // m_nAreaX and its spin m_spinAreaX, ... m_nBlackHeight and m_spinBlackHeight: a position
    // starts at 0, a size at 1.
#define TESSARO_AREA_MEMBERS(stem, edit, spin, area, value, bound, axis) \
    int m_n##stem = AreaBound::bound == AreaBound::Size ? 1 : 0;         \
    CSpinButtonCtrl m_spin##stem;
    TESSARO_AREA_FIELDS(TESSARO_AREA_MEMBERS)
#undef TESSARO_AREA_MEMBERS
    bool m_bInitialized = false;  // the edit handlers act only once set-up is complete
    char m_szSaveFolder[261];     // folder of the last saved image, empty before
    int m_bShowArea = 1;
    int m_nCoefficient = 1000;
    CSliderCtrl m_sliderCoefficient;
    RECT m_rcAreaSwatch{};
    RECT m_rcWhiteSwatch{};
    RECT m_rcBlackSwatch{};
    int m_nCursorX = -1;  // cursor in image pixels, -1 while unset
    int m_nCursorY = -1;
    bool m_bFrozen = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Window messages.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDestroy();
    void OnMouseMove(UINT nFlags, CPoint point);
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

    // Running, the camera's pages and saving.
    void OnStartStop();
    void OnCaptureFormat();
    void OnImageQuality();
    void OnSaveImage();

    // Settings controls.
    void OnModeDfs();
    void OnModeMtf();
    // OnChangeAreaX ... OnChangeBlackHeight.
#define TESSARO_AREA_HANDLER(stem, ...) void OnChange##stem();
    TESSARO_AREA_FIELDS(TESSARO_AREA_HANDLER)
#undef TESSARO_AREA_HANDLER
    void OnShowArea();
    void OnChangeCoefficient();
    void OnAreaColor();
    void OnWhiteAreaColor();
    void OnBlackAreaColor();

    DECLARE_MESSAGE_MAP()

private:
    void SetTitle();
    void SetSpinRanges();
    // The change of the area field whose edit is id.
    void OnChangeAreaField(int id);
    void ChooseColor(int swatch);
    void StopGraph();
    bool RunGraph();
    void OnGraphNotify();
    void ShowCameraStopped(const char* what, const std::string& cause);
    void ShowImagePages(IUnknown* object);
    void PaintGraph(HDC paintDc);
    void PaintZoom(HDC paintDc, HDIB image, int width, int height);
};

// The text "フォーカス調整 [<width> x <height>] - <camera>" of the main dialog's title, for the
// camera DeviceNo of DeviceList (an empty name when it lies outside the list).
void FormatMainTitle(char (&title)[256], int width, int height, int deviceNo);
// The graph's row for a focus value: 1.0 on row 25, 50 rows per 0.2. v must be finite.
int GraphRow(double v);
