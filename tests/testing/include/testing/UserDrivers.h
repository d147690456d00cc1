// The drivers through which tests operate the real windows along the same paths that real
// input takes, and see what the operator would see. Tests and benchmarks only: the window
// layer keeps the hook points alone (user/Hooks.h, included here). User-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/WinTypes.h"
#include "user/Hooks.h"

// A key pressed while wnd has the focus (VK_RETURN, VK_ESCAPE, VK_UP, VK_DOWN, VK_TAB, ...).
void userPressKey(HWND wnd, UINT vk);
// A mouse event at client point (x, y) of wnd: WM_MOUSEMOVE, WM_LBUTTONDOWN,
// WM_LBUTTONDBLCLK, WM_RBUTTONDOWN; hit-tested as the platform does (a static without
// SS_NOTIFY is transparent, so its parent gets the event).
void userMouse(HWND wnd, UINT msg, int x, int y);
// Chooses the system-menu item id of wnd as the operator would (sends WM_SYSCOMMAND).
void userChooseSystemMenuItem(HWND wnd, UINT id);
// Presses the trackbar by a key or drags it to pos: sends what the real control sends.
void userTrackbarTo(HWND trackbar, int pos);
// Clicks an up-down control's upper (+1) or lower (-1) arrow.
void userUpDownClick(HWND updown, int delta);
// Holds that arrow down for milliseconds while events are processed, then lets go: the
// arrow repeats as it does under the operator's mouse button.
void userUpDownHold(HWND updown, int delta, int milliseconds);
// The same in steps: the button goes down on that arrow; the held pointer moves to client
// point (x, y) of the control; the button is let go. Events are processed by the caller.
void userUpDownPress(HWND updown, int delta);
void userUpDownDrag(HWND updown, int x, int y);
void userUpDownRelease(HWND updown);
// Types text into an edit as the operator would: the text is replaced and EN_CHANGE follows.
void userTypeText(HWND edit, const char* text);

// Real input through the display server, as the operator's keyboard and mouse give it: it goes
// to the window that has the keyboard (or under the pointer) when the toolkit next reads
// events, through the toolkit's grabs and pop-up menus. FALSE when it cannot be sent.
// A key (VK_RETURN, VK_ESCAPE, VK_SPACE, arrows, letters, digits), with Alt or Shift held
// if asked.
enum class RealModifier { None, Alt, Shift };
BOOL userRealKey(UINT vk, RealModifier modifier = RealModifier::None);
// The pointer moved to client point (x, y) of wnd, or to screen point (x, y) when wnd is NULL.
BOOL userRealMove(HWND wnd, int x, int y);
// A click at client point (x, y) of wnd.
enum class RealButton { Left, Right };
BOOL userRealClick(HWND wnd, int x, int y, RealButton button);

// The dialog's software surface (0x00RRGGBB, top row first): what painting drew, without
// the native controls above it. FALSE for a window without one.
BOOL userGetSurface(HWND dlg, const uint32_t** pixels, int* width, int* height, int* stride);
// Writes what the screen shows of wnd (native controls included) as PNG.
BOOL userSaveWindowPng(HWND wnd, const char* path);
// What the screen shows at (x, y) of wnd, 0x00RRGGBB, once pending drawing is done.
BOOL userReadScreenPixel(HWND wnd, int x, int y, uint32_t* rgb);
// The same for every pixel of rect, row by row; FALSE when rect is not wholly inside wnd.
BOOL userReadScreenRect(HWND wnd, RECT rect, std::vector<uint32_t>* rgb);
