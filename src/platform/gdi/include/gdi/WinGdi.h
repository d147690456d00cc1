// GDI of the stand-in platform: device contexts over 32-bit framebuffers (0x00RRGGBB per
// pixel), with the platform's pixel rules. A device context is used by one thread at a time
// (the user-interface thread for window contexts); different contexts may be drawn into from
// different threads at once. Calls return what the platform's do: the previous mode or
// object, scan lines drawn, 0 / NULL / FALSE on failure.
#pragma once

#include "kernel/WinTypes.h"

// ---- Constants ----------------------------------------------------------------------------

#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR   0xFFFFFFFFL
#define HGDI_ERROR  ((HGDIOBJ)(LONG_PTR)-1)

// Stock objects.
#define WHITE_BRUSH         0
#define LTGRAY_BRUSH        1
#define GRAY_BRUSH          2
#define DKGRAY_BRUSH        3
#define BLACK_BRUSH         4
#define NULL_BRUSH          5
#define HOLLOW_BRUSH        NULL_BRUSH
#define WHITE_PEN           6
#define BLACK_PEN           7
#define NULL_PEN            8
#define OEM_FIXED_FONT      10
#define ANSI_FIXED_FONT     11
#define ANSI_VAR_FONT       12
#define SYSTEM_FONT         13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE     15
#define SYSTEM_FIXED_FONT   16
#define DEFAULT_GUI_FONT    17

// Object types (GetObjectType, GetCurrentObject).
#define OBJ_PEN    1
#define OBJ_BRUSH  2
#define OBJ_DC     3
#define OBJ_PAL    5
#define OBJ_FONT   6
#define OBJ_BITMAP 7
#define OBJ_REGION 8
#define OBJ_MEMDC  10

// Pen styles.
#define PS_SOLID       0
#define PS_DASH        1
#define PS_DOT         2
#define PS_DASHDOT     3
#define PS_DASHDOTDOT  4
#define PS_NULL        5
#define PS_INSIDEFRAME 6

// Brush styles.
#define BS_SOLID  0
#define BS_NULL   1
#define BS_HOLLOW BS_NULL

// Background modes.
#define TRANSPARENT 1
#define OPAQUE      2

// Binary raster operations (SetROP2): all sixteen.
#define R2_BLACK       1
#define R2_NOTMERGEPEN 2
#define R2_MASKNOTPEN  3
#define R2_NOTCOPYPEN  4
#define R2_MASKPENNOT  5
#define R2_NOT         6
#define R2_XORPEN      7
#define R2_NOTMASKPEN  8
#define R2_MASKPEN     9
#define R2_NOTXORPEN   10
#define R2_NOP         11
#define R2_MERGENOTPEN 12
#define R2_COPYPEN     13
#define R2_MERGEPENNOT 14
#define R2_MERGEPEN    15
#define R2_WHITE       16

// Ternary raster operations (BitBlt, StretchBlt, PatBlt, StretchDIBits).
#define SRCCOPY     0x00CC0020
#define SRCPAINT    0x00EE0086
#define SRCAND      0x008800C6
#define SRCINVERT   0x00660046
#define SRCERASE    0x00440328
#define NOTSRCCOPY  0x00330008
#define NOTSRCERASE 0x001100A6
#define MERGEPAINT  0x00BB0226
#define PATCOPY     0x00F00021
#define PATINVERT   0x005A0049
#define DSTINVERT   0x00550009
#define BLACKNESS   0x00000042
#define WHITENESS   0x00FF0062

// Stretch modes; every mode stretches by the nearest pixel.
#define BLACKONWHITE        1
#define WHITEONBLACK        2
#define COLORONCOLOR        3
#define HALFTONE            4
#define STRETCH_ANDSCANS    BLACKONWHITE
#define STRETCH_ORSCANS     WHITEONBLACK
#define STRETCH_DELETESCANS COLORONCOLOR
#define STRETCH_HALFTONE    HALFTONE

// Mapping modes; only MM_TEXT (one logical unit is one pixel, y down) is supported.
#define MM_TEXT 1

// Text alignment.
#define TA_NOUPDATECP 0
#define TA_UPDATECP   1
#define TA_LEFT       0
#define TA_RIGHT      2
#define TA_CENTER     6
#define TA_TOP        0
#define TA_BOTTOM     8
#define TA_BASELINE   24

// DrawTextA formats.
#define DT_TOP        0x0000
#define DT_LEFT       0x0000
#define DT_CENTER     0x0001
#define DT_RIGHT      0x0002
#define DT_VCENTER    0x0004
#define DT_BOTTOM     0x0008
#define DT_SINGLELINE 0x0020
#define DT_NOCLIP     0x0100
#define DT_CALCRECT   0x0400

// Region combination and complexity.
#define RGN_AND  1
#define RGN_OR   2
#define RGN_XOR  3
#define RGN_DIFF 4
#define RGN_COPY 5
#ifndef ERROR
#define ERROR 0
#endif
#define NULLREGION    1
#define SIMPLEREGION  2
#define COMPLEXREGION 3

// Device capabilities.
#define HORZRES     8
#define VERTRES     10
#define BITSPIXEL   12
#define PLANES      14
#define NUMCOLORS   24
#define RASTERCAPS  38
#define LOGPIXELSX  88
#define LOGPIXELSY  90
#define SIZEPALETTE 104
#define RC_PALETTE  0x0100

// System metrics.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXICON   11
#define SM_CYICON   12
#define SM_CXSMICON 49
#define SM_CYSMICON 50

// Fonts.
#define LF_FACESIZE            32
#define FW_DONTCARE            0
#define FW_THIN                100
#define FW_LIGHT               300
#define FW_NORMAL              400
#define FW_MEDIUM              500
#define FW_SEMIBOLD            600
#define FW_BOLD                700
#define FW_HEAVY               900
#define ANSI_CHARSET           0
#define DEFAULT_CHARSET        1
#define SHIFTJIS_CHARSET       128
#define OUT_DEFAULT_PRECIS     0
#define CLIP_DEFAULT_PRECIS    0
#define DEFAULT_QUALITY        0
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY    4
#define DEFAULT_PITCH          0
#define FIXED_PITCH            1
#define VARIABLE_PITCH         2
#define FF_DONTCARE            0x00
#define FF_ROMAN               0x10
#define FF_SWISS               0x20
#define FF_MODERN              0x30

// ---- Structures ---------------------------------------------------------------------------

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
static_assert(sizeof(BITMAP) == 32);

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};

struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct PALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
static_assert(sizeof(PALETTEENTRY) == 4);

struct LOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};

// ---- Device contexts ----------------------------------------------------------------------

// A memory context compatible with dc (NULL: the screen): 32 bits per pixel, with a 1 x 1
// bitmap selected until the caller selects its own.
HDC CreateCompatibleDC(HDC dc);
// Deletes a context made by CreateCompatibleDC; the objects selected into it survive.
BOOL DeleteDC(HDC dc);
// GetDC(NULL): a context over the screen (32 bits per pixel, nothing shown). A window's
// context comes from the window layer. Release it with ReleaseDC.
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC dc);
int GetDeviceCaps(HDC dc, int index);
int GetSystemMetrics(int index);
// Saves the context's state on a stack; returns the level (> 0) or 0.
int SaveDC(HDC dc);
// Restores a level from SaveDC (negative: relative to the current one).
BOOL RestoreDC(HDC dc, int level);
BOOL GdiFlush();

// ---- Objects ------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int index);
// Selects a pen, brush, font or bitmap and returns the previous one of that kind; a region
// becomes the clip (a copy) and the result is its complexity. NULL on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj);
// Fails (FALSE) for a bitmap selected into a memory context; a pen, brush, font or region
// still selected stays in use there until replaced. Stock objects are left alone (TRUE).
BOOL DeleteObject(HGDIOBJ obj);
DWORD GetObjectType(HGDIOBJ obj);
// Copies the object's description (BITMAP or DIBSECTION, LOGPEN, LOGBRUSH, LOGFONTA) into buf;
// with a NULL buf returns the size needed. 0 on failure.
int GetObjectA(HGDIOBJ obj, int size, LPVOID buf);
#define GetObject GetObjectA
HGDIOBJ GetCurrentObject(HDC dc, UINT type);

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);

// A 32-bit bitmap of width x height, zero-filled (black).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Only 32 bits per pixel (one plane) is supported; bits, when given, are rows of
// width x 4 bytes rounded up to an even count, as the platform's bitmap rows.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A 24- or 32-bit device-independent bitmap whose pixels the caller reads and writes at *bits
// (rows padded to 4 bytes, bottom-up unless biHeight is negative).
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset);
// Copies lines of a bitmap (not selected into a context) into a 24- or 32-bit DIB; with a NULL
// bits only fills in the header's size fields. Returns the lines copied, 0 on failure.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT startScan, UINT lines, LPVOID bits, BITMAPINFO* info,
              UINT usage);

HPALETTE CreatePalette(const LOGPALETTE* palette);
// Accepted for compatibility; a 32-bit context draws without palettes.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
UINT RealizePalette(HDC dc);

// ---- State --------------------------------------------------------------------------------

int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT pos);

// ---- Regions and clipping -----------------------------------------------------------------

// Right and bottom are exclusive: {0, 0, 10, 10} holds 10 x 10 pixels.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
BOOL SetRectRgn(HRGN rgn, int left, int top, int right, int bottom);
// dst = src1 op src2; returns the result's complexity or ERROR.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int GetRgnBox(HRGN rgn, LPRECT rect);
BOOL PtInRegion(HRGN rgn, int x, int y);
int OffsetRgn(HRGN rgn, int dx, int dy);
// Selects a copy of rgn as the clip (NULL: no clip); returns the clip's complexity.
int SelectClipRgn(HDC dc, HRGN rgn);
// Combines the clip with rgn (RGN_COPY with NULL removes the clip).
int ExtSelectClipRgn(HDC dc, HRGN rgn, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
// The bounds of what can be drawn: the clip within the context's surface.
int GetClipBox(HDC dc, LPRECT rect);

// ---- Drawing ------------------------------------------------------------------------------

// Draws from the current position to (x, y) with the pen, leaving out the end point, which
// becomes the current position.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
// Outline with the pen, inside with the brush; the pixels drawn are left..right-1, top..bottom-1.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// The counter-clockwise arc of the ellipse in the bounding box from the ray through
// (xStart, yStart) to the ray through (xEnd, yEnd); a whole ellipse when the two are equal.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
         int yEnd);
// Fills left..right-1, top..bottom-1 with the brush; returns nonzero on success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame of rect in the brush.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the surface or the clip.
COLORREF GetPixel(HDC dc, int x, int y);

// ---- Text (UTF-8) -------------------------------------------------------------------------

// count is in bytes.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// count -1: text is zero-terminated. Returns the text height, 0 on failure.
int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirectA(const LOGFONTA* font);

// ---- Bitmaps and blits --------------------------------------------------------------------

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);
// Fills with the brush (PATCOPY, PATINVERT), inverts (DSTINVERT) or blackens / whitens.
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
// Copies 1:1 from a DIB of 1, 4, 8, 16, 24 or 32 bits (BI_RGB, or BI_BITFIELDS for 16 and
// 32). The source point (xSrc, ySrc) is the lower-left corner of the source rectangle,
// counted from the picture's bottom row whichever way the rows are stored; the bits hold
// `lines` scan lines from startScan on, scan lines counted from the bottom (for a top-down
// DIB the highest of them comes first). Returns the scan lines of the picture the bits
// held (lines, cut at the picture's top), 0 on failure.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info,
                      UINT usage);
// Stretches a DIB rectangle by the nearest pixel (the source pixel under each destination
// pixel's centre); negative sizes mirror. ySrc counts in the DIB's own rows: from the bottom
// for a bottom-up DIB, from the top for a top-down one. Returns the source height, 0 on
// failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// ---- Icons --------------------------------------------------------------------------------

// Draws the icon at its own size, blended by its alpha.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);

// ---- Rectangles ---------------------------------------------------------------------------

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dst, const RECT* src);
BOOL IsRectEmpty(const RECT* rect);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b);
// Right and bottom are outside.
BOOL PtInRect(const RECT* rect, POINT pt);
