// The main dialog's painting (live picture, zoom, frozen cursor, swatches, region frames and
// the focus graph) and the cursor kept by mouse moves and clicks over the live picture.
#include <cmath>
#include <cstdio>

#include "AdjustSettings.h"
#include "CImgAcqCtrl.h"
#include "FocusHistory.h"
#include "FrameRing.h"
#include "RovFcs/RovFcs.h"
#include "RovUtil/RovUtil.h"
#include "RunStats.h"
#include "TessaroDlg.h"
#include "ViewPanels.h"
#include "resource.h"

namespace {

constexpr int kCrossHalf = 11;
constexpr COLORREF kCrossColor = 0x0000FF;
constexpr COLORREF kGraphBackground = 0x000000;
constexpr COLORREF kGridColor = 0x969696;
constexpr COLORREF kValueColor = 0x00FF00;
constexpr int kGridRows[] = {25, 75, 125, 175, 225, 275};

bool inside(const RECT& r, CPoint p) {
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

void fillSolid(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

// The current value as the graph shows it: five characters of "%.3lf", "-----" for a value
// that is not finite, and the start of "%.3g" for one too long for the text buffer.
void formatCurrentValue(double v, char (&text)[50]) {
    if (!std::isfinite(v)) {
        std::snprintf(text, sizeof text, "-----");
        return;
    }
    if (std::snprintf(text, sizeof text, "%.3lf", v) >= static_cast<int>(sizeof text))
        std::snprintf(text, sizeof text, "%.3g", v);
}

}  // namespace

int GraphRow(double v) {
    // The graph's own rule, in double precision: q is not rounded, so r is only what the
    // product loses, and the sum truncates toward zero.
    const double d = 1.0 - v;
    const double q = d / 0.2;
    const double r = d - q * 0.2;
    double y = 25.0 + std::trunc(50.0 * (q + r));
    if (y < 0.0)
        return 1;
    // Rows far below the panel are clipped anyway; this keeps the conversion defined.
    if (y > 1e6)
        y = 1e6;
    return static_cast<int>(y);
}

void CTessaroDlg::OnPaint() {
    CPaintDC dc(this);
    if (IsIconic()) {
        SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
        RECT client;
        GetClientRect(&client);
        const int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
        const int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
        dc.DrawIcon(x, y, m_hIcon);
        return;
    }
    ViewPanels.hWnd.store(m_hWnd, std::memory_order_release);

    // The published slot is held for the whole paint; the streaming thread skips it.
    CLatestFrame latest(ImgAcqCtrl.m_FrameRing);
    HDIB image = latest.Image();
    const int width = image != nullptr ? DibGetWidth(image) : 0;
    const int height = image != nullptr ? DibGetHeight(image) : 0;
    if (image == nullptr || width == 0 || height == 0)
        return;

    const RECT& video = ViewPanels.video;
    const DisplayScale scale = ImgAcqCtrl.m_DisplayScale;
    const RECT dst = {video.left, video.top, video.left + scale.width - 1,
                      video.top + scale.height - 1};
    const RECT src = {0, 0, width - 1, height - 1};
    DibDraw(dc, image, &dst, &src);
    RunStats.framesPainted.fetch_add(1, std::memory_order_relaxed);

    const int m = RovUtilRound(video.left / scale.scaleX);
    const int t = RovUtilRound(video.top / scale.scaleY);
    if (m_nCursorX != -1 && m_nCursorY != -1) {
        PaintZoom(dc, image, width, height);
        if (m_bFrozen)
            RovUtilDrawCross(dc, 0, m + m_nCursorX, t + m_nCursorY, kCrossHalf, kCrossColor);
    }
    RovUtilOverlayDraw(dc);

    const ADJUST_VALUES s = AdjustSettings.Get();
    const bool dfs = s.AdjustMode == ADJUST_MODE_DFS;
    fillSolid(dc, m_rcAreaSwatch, s.AreaColor);
    if (!dfs) {
        fillSolid(dc, m_rcWhiteSwatch, s.WhiteAreaColor);
        fillSolid(dc, m_rcBlackSwatch, s.BlackAreaColor);
    }
    if (m_bShowArea) {
        auto frame = [&](const AREA& a, COLORREF color) {
            RovUtilDrawRect(dc, ROV_DRAW_FRAME, m + a.x, t + a.y, m + a.x + a.width - 1,
                            t + a.y + a.height - 1, color);
        };
        frame(s.Area, s.AreaColor);
        if (!dfs) {
            frame(s.WhiteArea, s.WhiteAreaColor);
            frame(s.BlackArea, s.BlackAreaColor);
        }
    }

    PaintGraph(dc);
    CDialogEx::OnPaint();
}

void CTessaroDlg::PaintZoom(HDC paintDc, HDIB image, int width, int height) {
    const RECT& zoom = ViewPanels.zoom;
    const int zW = zoom.right - zoom.left + 1;
    const int zH = zoom.bottom - zoom.top + 1;
    int sx = m_nCursorX - zW / 2;
    if (sx < 0)
        sx = 0;
    if (sx + zW > width)
        sx = width - zW;
    int sy = m_nCursorY - zH / 2;
    if (sy < 0)
        sy = 0;
    if (sy + zH > height)
        sy = height - zH;
    // An image smaller than the panel leaves part of it outside the picture: that part is
    // background, and the picture's painting reads only inside the image.
    if (sx < 0 || sy < 0)
        fillSolid(paintDc, {zoom.left, zoom.top, zoom.right + 1, zoom.bottom + 1},
                  kGraphBackground);
    const RECT src = {sx, sy, sx + zW - 1, sy + zH - 1};
    DibDraw(paintDc, image, &zoom, &src);
}

void CTessaroDlg::PaintGraph(HDC paintDc) {
    const RECT& graph = ViewPanels.graph;
    const int gW = graph.right - graph.left + 1;
    const int gH = graph.bottom - graph.top + 1;

    HRGN clip = CreateRectRgn(graph.left, graph.top, graph.right, graph.bottom);
    ExtSelectClipRgn(paintDc, clip, RGN_AND);
    HDC mem = CreateCompatibleDC(paintDc);
    HBITMAP bitmap = CreateCompatibleBitmap(paintDc, gW, gH);
    HGDIOBJ oldBitmap = SelectObject(mem, bitmap);

    HBRUSH black = CreateSolidBrush(kGraphBackground);
    HGDIOBJ oldBrush = SelectObject(mem, black);
    Rectangle(mem, 0, 0, gW, gH);
    SelectObject(mem, oldBrush);
    DeleteObject(black);

    HPEN grey = CreatePen(PS_SOLID, 1, kGridColor);
    HGDIOBJ oldPen = SelectObject(mem, grey);
    const int oldMode = SetBkMode(mem, TRANSPARENT);
    char text[50];
    double label = 1.0;
    for (int y : kGridRows) {
        MoveToEx(mem, 0, y, nullptr);
        LineTo(mem, gW, y);
        std::snprintf(text, sizeof text, "%.1lf", label);
        SetTextColor(mem, kGridColor);
        TextOutA(mem, 0, y, text, 3);
        label -= 0.2;
    }
    double current = 0.0;
    RovFcsGetResult(&current);
    formatCurrentValue(current, text);
    SetTextColor(mem, kValueColor);
    TextOutA(mem, 0, 0, text, 5);
    SetBkMode(mem, oldMode);
    SelectObject(mem, oldPen);
    DeleteObject(grey);

    // One consistent copy of the history; a frame arriving meanwhile shows at the next paint.
    FOCUS_HISTORY_SNAPSHOT history;
    FocusHistory.Snapshot(&history);
    HPEN green = CreatePen(PS_SOLID, 1, kValueColor);
    oldPen = SelectObject(mem, green);
    // Value i sits on column gW - n + i, the newest on gW - 1. Each run of finite values is
    // one polyline: the same pixels as a line from each value to the next, each leaving out
    // its end point. A sample that is not finite has no row, so no segment reaches it.
    const int n = history.count;
    POINT run[FOCUS_HISTORY_SIZE];
    int length = 0;
    for (int i = 0; i <= n; ++i) {
        if (i < n && std::isfinite(history.values[i])) {
            run[length++] = POINT{gW - n + i, GraphRow(history.values[i])};
            continue;
        }
        if (length >= 2)
            Polyline(mem, run, length);
        length = 0;
    }
    SelectObject(mem, oldPen);
    DeleteObject(green);

    BitBlt(paintDc, graph.left, graph.top, gW, gH, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(mem);
    DeleteObject(clip);
}

HCURSOR CTessaroDlg::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(m_hIcon);
}

void CTessaroDlg::OnMouseMove(UINT nFlags, CPoint point) {
    const RECT& video = ViewPanels.video;
    if (inside(video, point) && !m_bFrozen) {
        const DisplayScale& scale = ImgAcqCtrl.m_DisplayScale;
        m_nCursorX = RovUtilRound((point.x - video.left) * (1.0 / scale.scaleX));
        m_nCursorY = RovUtilRound((1.0 / scale.scaleY) * (point.y - video.top));
        SetDlgItemInt(IDC_CURSOR_X, static_cast<UINT>(m_nCursorX), TRUE);
        SetDlgItemInt(IDC_CURSOR_Y, static_cast<UINT>(m_nCursorY), TRUE);
        InvalidateRect(&ViewPanels.zoom, FALSE);
    }
    CDialogEx::OnMouseMove(nFlags, point);
}

void CTessaroDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    if (inside(ViewPanels.video, point)) {
        m_bFrozen = !m_bFrozen;
        InvalidateRect(&ViewPanels.video, TRUE);
    }
    CDialogEx::OnLButtonDown(nFlags, point);
}
