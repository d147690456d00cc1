// Program resources as C++ data: dialog templates in dialog units, strings, icons and
// bitmaps, registered once at start-up and found by identifier by the window manager
// (LoadIconA, LoadStringA, LoadBitmapA, the dialog creation calls and the class library).
#pragma once

#include <cstdint>

#include "kernel/WinTypes.h"

// One control of a dialog template. Template order is the tab and Z order; an up-down
// control with UDS_AUTOBUDDY attaches to the control before it.
struct DialogItemTemplate {
    int id;              // control identifier, -1 for none
    const char* cls;     // "Button", "Static", "Edit", "ComboBox", "msctls_updown32", ...
    const char* text;    // UTF-8 caption, "" for none
    short x, y, cx, cy;  // dialog units
    DWORD style;         // WS_CHILD is implied; without WS_VISIBLE the control starts hidden
    DWORD exStyle;
    int imageId;  // SS_ICON / SS_BITMAP: the icon or bitmap resource, else 0
};

struct DialogTemplate {
    int id;
    const char* caption;  // UTF-8
    short x, y, cx, cy;   // dialog units
    DWORD style;
    DWORD exStyle;
    const char* fontName;  // mapped to the installed Japanese UI font
    int pointSize;         // dialog base units scale with it: 7 x 12 pixels at 9 points
    const DialogItemTemplate* items;
    int itemCount;
};

// Registers a template under tmpl->id; the data must outlive the process's use of it.
void userRegisterDialog(const DialogTemplate* tmpl);
const DialogTemplate* userFindDialog(int id);        // NULL when none
void userRegisterString(UINT id, const char* text);  // UTF-8, copied
// An icon of width x height pixels 0xAARRGGBB, top row first; several sizes may be given
// under one id (the window manager picks the best one for each use).
void userRegisterIcon(int id, int width, int height, const uint32_t* argb);
// A bitmap of width x height pixels 0x00RRGGBB, top row first.
void userRegisterBitmap(int id, int width, int height, const uint32_t* rgb);
