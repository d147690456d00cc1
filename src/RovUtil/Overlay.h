// The library's overlay: six fixed-capacity shape lists drawn together into a device context,
// every coordinate multiplied by the overlay's own scale. User-interface thread only.
#pragma once

#include "RovUtil/RovUtil.h"

struct OVERLAY_ELLIPSE {
    int x1, y1, x2, y2;  // bounding box, both corners inclusive
    int penStyle, penWidth;
    COLORREF colour;
};
struct OVERLAY_RECT {
    int x1, y1, x2, y2;
    int penStyle, penWidth;
    COLORREF colour;
};
struct OVERLAY_CROSS {
    int x, y;
    int size;  // each stroke reaches size / 2 to both sides
    int penStyle, penWidth;
    COLORREF colour;
};
struct OVERLAY_LINE {
    int x1, y1, x2, y2;
    int penStyle, penWidth;
    COLORREF colour;
};
struct OVERLAY_PIXEL {
    int x, y;
    COLORREF colour;
};
#define OVERLAY_TEXT_BYTES 256
struct OVERLAY_TEXT {
    int x, y;  // top left corner of the text
    char text[OVERLAY_TEXT_BYTES];
    COLORREF colour;
};

template <typename Record>
struct OverlayList {
    Record* records = nullptr;  // capacity records, zero-filled; owned by the overlay
    int count = 0;              // records drawn, from the first
};

class COverlay {
public:
    COverlay();
    ~COverlay();
    COverlay(const COverlay&) = delete;
    COverlay& operator=(const COverlay&) = delete;

    // 0 always: a failed allocation leaves every list without records, which draws nothing.
    int Init();
    // 1 when all six arrays were allocated; else every list is left without one and 0.
    int AllocLists();
    // Releases the arrays; a second call does nothing.
    void Free();
    void Clear();
    void SetScale(double sx, double sy, double* oldX, double* oldY);
    void Draw(HDC hdc);

    void DrawLines(HDC hdc, int originX, int originY, double sx, double sy);
    void DrawRects(HDC hdc, int originX, int originY, double sx, double sy);
    void DrawCrosses(HDC hdc, int originX, int originY, double sx, double sy);
    void DrawEllipses(HDC hdc, int originX, int originY, double sx, double sy);
    void DrawPixels(HDC hdc, int originX, int originY, double sx, double sy);
    void DrawTexts(HDC hdc, int originX, int originY, double sx, double sy);

    double scaleX;
    double scaleY;
    int capacity;
    OverlayList<OVERLAY_ELLIPSE> ellipses;
    OverlayList<OVERLAY_RECT> rects;
    OverlayList<OVERLAY_CROSS> crosses;
    OverlayList<OVERLAY_LINE> lines;
    OverlayList<OVERLAY_PIXEL> pixels;
    OverlayList<OVERLAY_TEXT> texts;
};

// The library's one overlay: NULL before initialisation and after termination.
extern COverlay* g_pOverlay;

// Creates and initialises an overlay into *out: ROV_OK, ROV_ERR_NULL_POINTER, ROV_ERR_NO_MEMORY
// or ROV_ERR_INIT (*out untouched on failure).
int OverlayCreate(COverlay** out);
