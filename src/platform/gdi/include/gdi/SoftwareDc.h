// The stand-in's own entry points to its device contexts, for the window layer and tests:
// contexts over framebuffers that the caller owns, icons from pixels, the screen's size and
// the source of window contexts.
#pragma once

#include <cstdint>

#include "gdi/WinGdi.h"

// A context drawing into pixels (0x00RRGGBB, rows of strideBytes, top row first) that the
// caller owns and keeps alive until gdiDestroyDc. NULL when the buffer or sizes are invalid.
HDC gdiCreateFramebufferDc(uint32_t* pixels, int width, int height, int strideBytes);
// Destroys a context made by gdiCreateFramebufferDc; the pixels are left as they are.
void gdiDestroyDc(HDC dc);
// Points a framebuffer context at another buffer (after a window was resized); the
// context's state (objects, modes, clip) is kept.
BOOL gdiRetargetDc(HDC dc, uint32_t* pixels, int width, int height, int strideBytes);

// An icon of width x height pixels 0xAARRGGBB (top row first), copied; DrawIcon blends by
// alpha. Destroy it with DestroyIcon.
HICON gdiCreateIconFromPixels(int width, int height, const uint32_t* argb);
// The icon's size, and its pixels (0xAARRGGBB, top row first) into argb when that is not
// NULL (width x height words). FALSE for an unknown icon.
BOOL gdiGetIconPixels(HICON icon, int* width, int* height, uint32_t* argb);

// The screen's size for GetSystemMetrics and GetDeviceCaps (1920 x 1080 until set).
void gdiSetScreenSize(int width, int height);

// GetDC / ReleaseDC with a window hand the window to these (set by the window layer);
// without them GetDC(window) gives NULL.
typedef HDC (*GdiGetWindowDc)(HWND wnd);
typedef int (*GdiReleaseWindowDc)(HWND wnd, HDC dc);
void gdiSetWindowDcProvider(GdiGetWindowDc get, GdiReleaseWindowDc release);
