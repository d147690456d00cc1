// Imaging utility library: image handles over caller-owned pixels, image painting and files,
// the INI accessor, rounding and the drawing scale, drawing primitives, the overlay, and the
// library's initialise/terminate pair. A flat interface; no function throws.
#pragma once

#include "gdi/WinGdi.h"
#include "kernel/WinKernel.h"

// Result codes shared by the imaging and focus libraries.
#define ROV_OK               0
#define ROV_ERR_INIT         1
#define ROV_ERR_NO_IMAGE     (-1)
#define ROV_ERR_NO_MEMORY    (-7)
#define ROV_ERR_NULL_POINTER (-8)

// An image: a movable global-memory handle to either a DIBWRAPPER (made by DibCreate over
// caller-owned pixels) or a packed device-independent bitmap.
typedef HGLOBAL HDIB;

// The record behind a handle made by DibCreate. The block is DIBWRAPPER_SIZE bytes and its
// first word holds that size, which neither bitmap header size (40, 12) takes.
#define DIBWRAPPER_SIZE 36
struct DIBWRAPPER {
    DWORD dwTag;      // DIBWRAPPER_SIZE
    HGLOBAL hHeader;  // BITMAPINFOHEADER (+ grey colour table up to 8 bits)
    void* lpBits;     // caller's pixel memory, first byte of the top row
};
static_assert(sizeof(DIBWRAPPER) <= DIBWRAPPER_SIZE, "the record fits its tagged block");

// ---- Image handle and accessors (any thread; accessors only read) ------------------------

// Wraps width x height pixels of the given type (0/1: 8 bits, 2: 16, 3: 24, 4: 32,
// n > 4: n x 8) as a top-down image; rows are padded to align bytes. NULL on bad arguments
// and on sizes whose row stride would not fit an int or whose pixel bytes a BMP could not hold.
HDIB DibCreate(void* bits, int width, int height, int type, int align);
// Frees the handle's blocks; never touches the caller's pixel memory. NULL does nothing.
void DibDestroy(HDIB dib);
void* DibGetBits(HDIB dib);
int DibGetWidth(HDIB dib);
int DibGetHeight(HDIB dib);
int DibGetBitCount(HDIB dib);
int DibGetRowStride(HDIB dib);
void* DibGetHeader(HDIB dib);
int DibGetRowAlignment(HDIB dib);
int DibIsWrapper(HDIB dib);
void DibFreeGlobal(HGLOBAL mem);
int DibHeaderGetWidth(const void* header);
int DibHeaderGetHeight(const void* header);
WORD DibHeaderGetBitCount(const void* header);
WORD DibHeaderGetNumColors(const void* header);
WORD DibHeaderGetPaletteSize(const void* header);
void* DibHeaderGetBits(void* header);

// ---- INI accessor on the library's one static instance (user-interface thread) -----------

void RovUtilIniSetFile(const char* path);
void RovUtilIniSetSection(const char* name);
// 1 when read; 0 when defaulted (*out = def). Missing, "000" and unparsable values default.
int RovUtilIniGetInt(const char* key, int* out, int def);
BOOL RovUtilIniWriteInt(const char* key, int value);
// Four integers "%d %d %d %d" in field order; 1 when read, 0 when *out = *def.
int RovUtilIniGetRect(const char* key, RECT* out, const RECT* def);
BOOL RovUtilIniWriteRect(const char* key, const RECT* rect);

// ---- Rounding and drawing scale -----------------------------------------------------------

// Rounds halves up, towards positive infinity: 2.5 -> 3, -2.5 -> -2. Any thread.
int RovUtilRound(double x);
// Sets the factors the drawing primitives scale image coordinates by; the previous factors
// go to oldX / oldY when they are not NULL. User-interface thread.
void RovUtilSetDrawScale(double sx, double sy, double* oldX, double* oldY);

// ---- Image painting and image files (user-interface thread) -------------------------------

// Paints src (inclusive image pixels, NULL: the whole image) of the image into dst (inclusive
// logical coordinates, NULL: the image's size at the origin), 1:1 when both have the same size,
// else stretched with the nearest pixel. Only what lies inside the image is read. Returns the
// scan lines drawn, 0 when nothing was drawn.
int DibDraw(HDC hdc, HDIB dib, const RECT* dst, const RECT* src);
// As DibDraw with both rectangles given; palette, when not NULL, is selected for the call.
int DibPaint(HDC hdc, const RECT* dst, HDIB dib, const RECT* src, HPALETTE palette);
// Writes the image to path by its extension in any case: ".bmp" by the library's own writer;
// ".jpg", ".jpeg", ".gif", ".tiff" and ".png" through GDI+. 1 when the whole file was written
// and put in place; 0 otherwise, and an existing file of that name is then left as it was.
int DibSave(const char* path, HDIB dib);
// Writes a BMP of the image, or of rect (inclusive, clipped to the image) when not NULL.
// 1 when the whole file was written; 0 leaves an existing file untouched.
int DibWriteBmp(const char* path, HDIB dib, const RECT* rect);
// Writes bytes in pieces of at most 32,768; bytes when all were written, else 0.
DWORD DibWriteChunked(HANDLE file, const void* data, DWORD bytes);
// The index in GDI+'s encoder list of the encoder for path's extension (its CLSID to *clsid),
// or -1 when the extension has no encoder.
int DibFindEncoder(const char* path, CLSID* clsid);
// Saves through the GDI+ encoder for path's extension; 1 when the encoder wrote the file.
int DibSaveGdiplus(const char* path, HDIB dib);

// ---- Drawing primitives (user-interface thread) -------------------------------------------
// Positions are image pixels, converted by the drawing scale. Each call leaves the device
// context's background mode, raster operation and pen as it found them; NULL draws nothing.

#define ROV_DRAW_FRAME 0  // outline with the current raster operation
#define ROV_DRAW_XOR   1  // outline with R2_XORPEN
#define ROV_DRAW_FILL  2  // filled, right column and bottom row left out

// The rectangle with corners (x1, y1) and (x2, y2) as kind says; other kinds draw nothing.
void RovUtilDrawRect(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour);
// Strokes from x - half to x + half in row y and from y - half to y + half in column x (end
// points left out); mode ROV_DRAW_XOR draws both in XOR, so their meeting pixel keeps its colour.
void RovUtilDrawCross(HDC hdc, int mode, int x, int y, int half, COLORREF colour);
// The closed outline through both corners, each border pixel once.
void RovUtilDrawRectOutline(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour);
void RovUtilDrawXorRect(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour);
// Columns x1 to x2 - 1 and rows y1 to y2 - 1 (converted), as FillRect covers them.
void RovUtilFillRect(HDC hdc, int kind, int x1, int y1, int x2, int y2, COLORREF colour);
// Row y from x1 towards x2, the end pixel left out.
void RovUtilDrawHLine(HDC hdc, int mode, int x1, int x2, int y, COLORREF colour);
// Column x from y1 towards y2, the end pixel left out.
void RovUtilDrawVLine(HDC hdc, int mode, int x, int y1, int y2, COLORREF colour);

// ---- Overlay (user-interface thread; each does nothing while the library is not initialised)

void RovUtilOverlayDraw(HDC hdc);
void RovUtilOverlayClear();
// Sets the overlay's own scale; the previous factors go to oldX / oldY when not NULL.
void RovUtilOverlaySetScale(double sx, double sy, double* oldX, double* oldY);

// ---- Library initialise and terminate (user-interface thread) -----------------------------

// Resets the drawing scale to 1:1 and creates the overlay; ROV_OK or ROV_ERR_NO_MEMORY.
// Busy for about a second (it calibrates the time-stamp counter).
int RovUtilInitialize();
// Frees the overlay; nothing when the library is not initialised. The drawing scale stays.
void RovUtilTerminate();
