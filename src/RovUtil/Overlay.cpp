/*
 * Holds six fixed-capacity lists of overlay records: lines, rects, crosses, ellipses, pixels and
 * texts. It draws them on a device context, scaled by the overlay's own factors. Draw paints the
 * lists in a fixed order, so each later kind lies over the earlier ones. Each list routine saves
 * and restores the context state it changes. The flat RovUtilOverlay functions forward to the
 * global overlay.
 */
#include "Overlay.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Every list holds up to this many records.
const int OverlayCapacity = 5000;

// Device coordinates are formed in 64 bits and brought back into range, so that no record,
// however far out, makes the arithmetic overflow.
int toInt(int64_t v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int>(v);
}

int64_t scaled(double v, double s) {
    return RovUtilRound(v * s);
}

int convert(int v, int origin, double s) {
    return toInt(scaled(v, s) - scaled(origin, s));
}

template <typename Record>
bool allocList(OverlayList<Record>& list, int capacity) {
    list.count = 0;
    // Records are value-initialised, so unused entries start zeroed, and the list starts empty.
    list.records = new (std::nothrow) Record[capacity]();
    return list.records != nullptr;
}

template <typename Record>
void freeList(OverlayList<Record>& list) {
    delete[] list.records;
    list.records = nullptr;
}

// Draws each record with a pen of its own, with a transparent background around the list.
template <typename Record, typename DrawRecord>
void drawWithPens(HDC hdc, const OverlayList<Record>& list, DrawRecord drawRecord) {
    int oldBkMode = SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; list.records && i < list.count; ++i) {
        const Record& r = list.records[i];
        HPEN pen = CreatePen(r.penStyle, r.penWidth, r.colour);
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        drawRecord(r);
        // Selecting the old pen back returns the record's pen, which is then deleted, so no pen
        // outlives its record.
        DeleteObject(SelectObject(hdc, oldPen));
    }
    SetBkMode(hdc, oldBkMode);
}

}  // namespace

COverlay::COverlay() : scaleX(1.0), scaleY(1.0), capacity(OverlayCapacity) {}

COverlay::~COverlay() {
    Free();
}

int COverlay::Init() {
    AllocLists();
    return 0;
}

int COverlay::AllocLists() {
    // The chain stops at the first failed allocation, and Free then releases the lists.
    bool ok = allocList(ellipses, capacity) && allocList(rects, capacity) &&
              allocList(crosses, capacity) && allocList(lines, capacity) &&
              allocList(pixels, capacity) && allocList(texts, capacity);
    if (!ok) {
        Free();
        return 0;
    }
    return 1;
}

void COverlay::Free() {
    Clear();
    freeList(ellipses);
    freeList(rects);
    freeList(crosses);
    freeList(lines);
    freeList(pixels);
    freeList(texts);
}

void COverlay::Clear() {
    ellipses.count = 0;
    rects.count = 0;
    crosses.count = 0;
    lines.count = 0;
    pixels.count = 0;
    texts.count = 0;
}

void COverlay::SetScale(double sx, double sy, double* oldX, double* oldY) {
    if (oldX)
        *oldX = scaleX;
    if (oldY)
        *oldY = scaleY;
    scaleX = sx;
    scaleY = sy;
}

void COverlay::Draw(HDC hdc) {
    // Origin 0 here, so record coordinates map straight to scaled device coordinates.
    DrawLines(hdc, 0, 0, scaleX, scaleY);
    DrawRects(hdc, 0, 0, scaleX, scaleY);
    DrawCrosses(hdc, 0, 0, scaleX, scaleY);
    DrawEllipses(hdc, 0, 0, scaleX, scaleY);
    DrawPixels(hdc, 0, 0, scaleX, scaleY);
    DrawTexts(hdc, 0, 0, scaleX, scaleY);
}

void COverlay::DrawLines(HDC hdc, int originX, int originY, double sx, double sy) {
    drawWithPens(hdc, lines, [&](const OVERLAY_LINE& r) {
        MoveToEx(hdc, convert(r.x1, originX, sx), convert(r.y1, originY, sy), nullptr);
        LineTo(hdc, convert(r.x2, originX, sx), convert(r.y2, originY, sy));
    });
}

void COverlay::DrawRects(HDC hdc, int originX, int originY, double sx, double sy) {
    drawWithPens(hdc, rects, [&](const OVERLAY_RECT& r) {
        int left = convert(r.x1, originX, sx), top = convert(r.y1, originY, sy);
        int right = convert(r.x2, originX, sx), bottom = convert(r.y2, originY, sy);
        // Each LineTo leaves out its end point, and the last one ends where MoveToEx began, so
        // every corner pixel is drawn once.
        MoveToEx(hdc, left, top, nullptr);
        LineTo(hdc, left, bottom);
        LineTo(hdc, right, bottom);
        LineTo(hdc, right, top);
        LineTo(hdc, left, top);
    });
}

void COverlay::DrawCrosses(HDC hdc, int originX, int originY, double sx, double sy) {
    drawWithPens(hdc, crosses, [&](const OVERLAY_CROSS& r) {
        // The half length is scaled on its own, not the end points.
        int half = r.size / 2;
        // Example: size 7 gives half 3; at sx = 2, hx is 6. The horizontal stroke then starts at x
        // - 6, and LineTo stops short of x + 6.
        int64_t hx = scaled(half, sx), hy = scaled(half, sy);
        int64_t x = convert(r.x, originX, sx), y = convert(r.y, originY, sy);
        MoveToEx(hdc, toInt(x - hx), toInt(y), nullptr);
        LineTo(hdc, toInt(x + hx), toInt(y));
        MoveToEx(hdc, toInt(x), toInt(y - hy), nullptr);
        LineTo(hdc, toInt(x), toInt(y + hy));
    });
}

void COverlay::DrawEllipses(HDC hdc, int originX, int originY, double sx, double sy) {
    drawWithPens(hdc, ellipses, [&](const OVERLAY_ELLIPSE& r) {
        // Arc leaves out the right and bottom edge of its box: one more makes the box inclusive.
        double x2 = static_cast<double>(r.x2) + 1, y2 = static_cast<double>(r.y2) + 1;
        int left = convert(r.x1, originX, sx), top = convert(r.y1, originY, sy);
        int right = toInt(scaled(x2, sx) - scaled(originX, sx));
        int bottom = toInt(scaled(y2, sy) - scaled(originY, sy));
        // Start and end at the same point draw the whole ellipse.
        int xr = toInt((scaled(r.x1, sx) + scaled(x2, sx)) / 2);
        int yr = toInt(scaled(r.y1, sy));
        Arc(hdc, left, top, right, bottom, xr, yr, xr, yr);
    });
}

void COverlay::DrawPixels(HDC hdc, int originX, int originY, double sx, double sy) {
    // Pixels take their colour directly and need no pen.
    for (int i = 0; pixels.records && i < pixels.count; ++i) {
        const OVERLAY_PIXEL& r = pixels.records[i];
        SetPixelV(hdc, convert(r.x, originX, sx), convert(r.y, originY, sy), r.colour);
    }
}

void COverlay::DrawTexts(HDC hdc, int originX, int originY, double sx, double sy) {
    // MM_TEXT makes the coordinates device pixels, and TA_NOUPDATECP makes TextOutA use the given
    // point rather than the current position.
    int oldMapMode = SetMapMode(hdc, MM_TEXT);
    int oldBkMode = SetBkMode(hdc, TRANSPARENT);
    UINT oldAlign = SetTextAlign(hdc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    COLORREF oldColour = GetTextColor(hdc);
    for (int i = 0; texts.records && i < texts.count; ++i) {
        const OVERLAY_TEXT& r = texts.records[i];
        // A text that fills all its bytes without a terminator is cut to 255 characters.
        char buffer[OVERLAY_TEXT_BYTES];
        size_t length = strnlen(r.text, sizeof buffer - 1);
        memcpy(buffer, r.text, length);
        buffer[length] = '\0';
        SetTextColor(hdc, r.colour);
        TextOutA(hdc, convert(r.x, originX, sx), convert(r.y, originY, sy), buffer,
                 static_cast<int>(length));
    }
    // The four settings go back in the reverse order of their change.
    SetTextColor(hdc, oldColour);
    SetTextAlign(hdc, oldAlign);
    SetBkMode(hdc, oldBkMode);
    SetMapMode(hdc, oldMapMode);
}

// The flat functions do nothing before RovUtilInitialize has created the overlay or after
// RovUtilTerminate.
void RovUtilOverlayDraw(HDC hdc) {
    if (g_pOverlay)
        g_pOverlay->Draw(hdc);
}

void RovUtilOverlayClear() {
    if (g_pOverlay)
        g_pOverlay->Clear();
}

void RovUtilOverlaySetScale(double sx, double sy, double* oldX, double* oldY) {
    if (g_pOverlay)
        g_pOverlay->SetScale(sx, sy, oldX, oldY);
}
