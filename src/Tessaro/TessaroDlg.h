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

class CTessaroDlg : public CDialogEx {
public:
    CTessaroDlg();
    ~CTessaroDlg() override;

    // Shows the control groups of the method given (nonzero: MTF's white and black groups)
    // and hides those of the other.
    void ShowModeControls(int mode);

    HICON m_hIcon;
    int m_nAdjustMode = 0;
    int m_nAreaX = 0;
    int m_nAreaY = 0;
    int m_nAreaWidth = 1;
    int m_nAreaHeight = 1;
    CSpinButtonCtrl m_spinAreaX;
    CSpinButtonCtrl m_spinAreaY;
    CSpinButtonCtrl m_spinAreaWidth;
    CSpinButtonCtrl m_spinAreaHeight;
    int m_nWhiteX = 0;
    int m_nWhiteY = 0;
    int m_nWhiteWidth = 1;
    int m_nWhiteHeight = 1;
    CSpinButtonCtrl m_spinWhiteX;
    CSpinButtonCtrl m_spinWhiteY;
    CSpinButtonCtrl m_spinWhiteWidth;
    CSpinButtonCtrl m_spinWhiteHeight;
    int m_nBlackX = 0;
    int m_nBlackY = 0;
    int m_nBlackWidth = 1;
    int m_nBlackHeight = 1;
    CSpinButtonCtrl m_spinBlackX;
    CSpinButtonCtrl m_spinBlackY;
    CSpinButtonCtrl m_spinBlackWidth;
    CSpinButtonCtrl m_spinBlackHeight;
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
    void OnChangeAreaX();
    void OnChangeAreaY();
    void OnChangeAreaWidth();
    void OnChangeAreaHeight();
    void OnChangeWhiteX();
    void OnChangeWhiteY();
    void OnChangeWhiteWidth();
    void OnChangeWhiteHeight();
    void OnChangeBlackX();
    void OnChangeBlackY();
    void OnChangeBlackWidth();
    void OnChangeBlackHeight();
    void OnShowArea();
    void OnChangeCoefficient();
    void OnAreaColor();
    void OnWhiteAreaColor();
    void OnBlackAreaColor();

    DECLARE_MESSAGE_MAP()

private:
    void SetTitle();
    void SetSpinRanges();
    void OnChangeAreaField(int field);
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
