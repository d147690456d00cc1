// Imaging utility library: image handles over caller-owned pixels, image painting and files,
// the INI accessor, rounding and the drawing scale, drawing primitives, the overlay, and the
// library's initialise/terminate pair. A flat interface; no function throws.
#pragma once

#include "gdi/WinGdi.h"
#include "kernel/WinKernel.h"

// Result codes shared by the imaging and focus libraries.
#define ROV_OK 0
#define ROV_ERR_INIT 1
#define ROV_ERR_NO_IMAGE (-1)
#define ROV_ERR_NO_MEMORY (-7)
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
// n > 4: n x 8) as a top-down image; rows are padded to align bytes. NULL on bad arguments.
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
