// Temporary bodies.
#include "gdi/SoftwareDc.h"

HDC CreateCompatibleDC(HDC dc) { return {}; }
BOOL DeleteDC(HDC dc) { return {}; }
HDC GetDC(HWND wnd) { return {}; }
BOOL RestoreDC(HDC dc, int level) { return {}; }
BOOL GdiFlush() { return {}; }
HGDIOBJ GetStockObject(int index) { return {}; }
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) { return {}; }
BOOL DeleteObject(HGDIOBJ obj) { return {}; }
DWORD GetObjectType(HGDIOBJ obj) { return {}; }
HGDIOBJ GetCurrentObject(HDC dc, UINT type) { return {}; }
HPEN CreatePen(int style, int width, COLORREF color) { return {}; }
HPEN CreatePenIndirect(const LOGPEN* pen) { return {}; }
HBRUSH CreateSolidBrush(COLORREF color) { return {}; }
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) { return {}; }
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) { return {}; }
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) { return {}; }
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) { return {}; }
HPALETTE CreatePalette(const LOGPALETTE* palette) { return {}; }
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) { return {}; }
UINT RealizePalette(HDC dc) { return {}; }
COLORREF SetBkColor(HDC dc, COLORREF color) { return {}; }
COLORREF GetBkColor(HDC dc) { return {}; }
COLORREF SetTextColor(HDC dc, COLORREF color) { return {}; }
COLORREF GetTextColor(HDC dc) { return {}; }
UINT SetTextAlign(HDC dc, UINT align) { return {}; }
UINT GetTextAlign(HDC dc) { return {}; }
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) { return {}; }
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pos) { return {}; }
HRGN CreateRectRgn(int left, int top, int right, int bottom) { return {}; }
HRGN CreateRectRgnIndirect(const RECT* rect) { return {}; }
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom) { return {}; }
BOOL PtInRegion(HRGN rgn, int x, int y) { return {}; }
BOOL LineTo(HDC dc, int x, int y) { return {}; }
BOOL Polyline(HDC dc, const POINT* points, int count) { return {}; }
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) { return {}; }
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) { return {}; }
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd) { return {}; }
BOOL InvertRect(HDC dc, const RECT* rect) { return {}; }
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) { return {}; }
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return {}; }
COLORREF GetPixel(HDC dc, int x, int y) { return {}; }
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) { return {}; }
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) { return {}; }
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics) { return {}; }
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight,
                  DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                  DWORD outPrecision, DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily,
                  LPCSTR faceName) { return {}; }
HFONT CreateFontIndirectA(const LOGFONTA* font) { return {}; }
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) { return {}; }
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop) { return {}; }
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) { return {}; }
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return {}; }
BOOL DestroyIcon(HICON icon) { return {}; }
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) { return {}; }
BOOL SetRectEmpty(LPRECT rect) { return {}; }
BOOL CopyRect(LPRECT dst, const RECT* src) { return {}; }
BOOL IsRectEmpty(const RECT* rect) { return {}; }
BOOL EqualRect(const RECT* a, const RECT* b) { return {}; }
BOOL OffsetRect(LPRECT rect, int dx, int dy) { return {}; }
BOOL InflateRect(LPRECT rect, int dx, int dy) { return {}; }
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) { return {}; }
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) { return {}; }
BOOL PtInRect(const RECT* rect, POINT pt) { return {}; }
HDC gdiCreateFramebufferDc(uint32_t* pixels, int width, int height, int strideBytes) { return {}; }
BOOL gdiRetargetDc(HDC dc, uint32_t* pixels, int width, int height, int strideBytes) { return {}; }
HICON gdiCreateIconFromPixels(int width, int height, const uint32_t* argb) { return {}; }
