/*
 * Draws lines, crosses, rectangle frames, XOR frames and fills on a device context, with every
 * coordinate first passed through the process-wide drawing scale. Each primitive creates its own
 * pen or brush. Before returning, it puts back the pen, background mode or raster operation it
 * changed. RovUtilDrawRect routes to one primitive by kind, and RovUtilDrawCross builds a cross
 * from two line strokes.
 */
#include <cstdint>

#include "DrawScale.h"
#include "RovUtil/RovUtil.h"

namespace {

// x +/- half formed without overflow, held in the 32-bit coordinate range.
int offset(int v, int64_t delta) {
    // Example: v = INT32_MAX with delta 5 gives INT32_MAX, not a wrapped negative value.
    int64_t r = v + delta;
    if (r > INT32_MAX)
        return INT32_MAX;
    if (r < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(r);
}

// A solid one-pixel pen selected for the length of one primitive.
class ScopedPen {
public:
    // Members are initialised in declaration order, so the pen exists before SelectObject puts it
    // in.
    ScopedPen(HDC hdc, COLORREF colour)
        : m_hdc(hdc), m_pen(CreatePen(PS_SOLID, 1, colour)), m_old(SelectObject(hdc, m_pen)) {}
    // Selecting the old object back returns this pen, so the pen is deleted only once it is no
    // longer selected.
    ~ScopedPen() { DeleteObject(SelectObject(m_hdc, m_old)); }
    ScopedPen(const ScopedPen&) = delete;
    ScopedPen& operator=(const ScopedPen&) = delete;

private:
    HDC m_hdc;
    HPEN m_pen;
    HGDIOBJ m_old;
};

// Each segment starts where the previous one ended and LineTo leaves out its end point, so
// every border pixel is drawn exactly once: an XOR frame drawn twice restores the picture.
void outlinePath(HDC hdc, int x1, int y1, int x2, int y2) {
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x1, y2);
    MoveToEx(hdc, x1, y2, nullptr);
    LineTo(hdc, x2, y2);
    MoveToEx(hdc, x2, y2, nullptr);
    LineTo(hdc, x2, y1);
    MoveToEx(hdc, x2, y1, nullptr);
    LineTo(hdc, x1, y1);
}

void drawOutline(HDC hdc, int x1, int y1, int x2, int y2, COLORREF colour) {
    // The pen is selected before scaling; scaling changes only the local copies of the
    // coordinates.
    ScopedPen pen(hdc, colour);
    DrawScaleApply(&x1, &y1);
    DrawScaleApply(&x2, &y2);
    outlinePath(hdc, x1, y1, x2, y2);
}

}  // namespace

void RovUtilDrawHLine(HDC hdc, int mode, int x1, int x2, int y, COLORREF colour) {
    if (!hdc)
        return;
    int oldBkMode = SetBkMode(hdc, TRANSPARENT);
    {
        ScopedPen pen(hdc, colour);
        // y is scaled once, together with x1, and x2 is scaled alone by the x factor. LineTo
        // leaves out the pixel at x2 itself.
        DrawScaleApply(&x1, &y);
        DrawScaleApply(&x2, nullptr);
        MoveToEx(hdc, x1, y, nullptr);
        LineTo(hdc, x2, y);
    }
    SetBkMode(hdc, oldBkMode);
}

void RovUtilDrawVLine(HDC hdc, int mode, int x, int y1, int y2, COLORREF colour) {
    if (!hdc)
        return;
    int oldBkMode = SetBkMode(hdc, TRANSPARENT);
    {
        ScopedPen pen(hdc, colour);
        DrawScaleApply(&x, &y1);
        DrawScaleApply(nullptr, &y2);
        MoveToEx(hdc, x, y1, nullptr);
        LineTo(hdc, x, y2);
    }
    SetBkMode(hdc, oldBkMode);
}

void RovUtilDrawRectOutline(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour) {
    if (!hdc)
        return;
    drawOutline(hdc, x1, y1, x2, y2, colour);
}

void RovUtilDrawXorRect(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour) {
    if (!hdc)
        return;
    int oldRop = SetROP2(hdc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    DrawScaleApply(&x1, &y1);
    DrawScaleApply(&x2, &y2);
    outlinePath(hdc, x1, y1, x2, y2);
    // The raster operation goes back before the pen.
    SetROP2(hdc, oldRop);
    DeleteObject(SelectObject(hdc, oldPen));
}

void RovUtilFillRect(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour) {
    if (!hdc)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    DrawScaleApply(&x1, &y1);
    DrawScaleApply(&x2, &y2);
    RECT r;
    SetRect(&r, x1, y1, x2, y2);
    // FillRect leaves out the right and bottom edges, so the scaled (x2, y2) row and column are
    // not filled.
    FillRect(hdc, &r, brush);
    DeleteObject(brush);
}

void RovUtilDrawCross(HDC hdc, int mode, int x, int y, int half, COLORREF colour) {
    if (!hdc)
        return;
    int oldBkMode = SetBkMode(hdc, TRANSPARENT);
    int oldRop = 0;
    // With ROV_DRAW_XOR the raster operation stays set across both strokes, so each stroke's own
    // pen draws in XOR.
    if (mode == ROV_DRAW_XOR)
        oldRop = SetROP2(hdc, R2_XORPEN);
    // The end points are formed in image pixels; each stroke converts its own.
    RovUtilDrawHLine(hdc, mode, offset(x, -int64_t{half}), offset(x, half), y, colour);
    RovUtilDrawVLine(hdc, mode, x, offset(y, -int64_t{half}), offset(y, half), colour);
    if (mode == ROV_DRAW_XOR)
        SetROP2(hdc, oldRop);
    SetBkMode(hdc, oldBkMode);
}

void RovUtilDrawRect(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour) {
    int oldBkMode = SetBkMode(hdc, TRANSPARENT);
    // Kinds other than these three draw nothing.
    switch (kind) {
    case ROV_DRAW_FRAME: RovUtilDrawRectOutline(hdc, ROV_DRAW_FRAME, x1, y1, x2, y2, colour); break;
    case ROV_DRAW_XOR: RovUtilDrawXorRect(hdc, ROV_DRAW_XOR, x1, y1, x2, y2, colour); break;
    case ROV_DRAW_FILL: RovUtilFillRect(hdc, ROV_DRAW_FILL, x1, y1, x2, y2, colour); break;
    default: break;
    }
    SetBkMode(hdc, oldBkMode);
}
