// The drivers of dialogs and controls: each takes the path the toolkit's event for the
// operator's key, click or drag takes inside the window layer.
#include <wx/gdicmn.h>

#include <chrono>
#include <thread>

#include "Controls.h"
#include "Dialog.h"
#include "Input.h"
#include "UpDownView.h"
#include "Window.h"
#include "testing/UserDrivers.h"
#include "user/Toolkit.h"

using namespace user;

// The dialog that shows wnd gets the key first; only when dialogKey does not take it, and wnd is a
// control rather than that dialog, does controlKey get it. A window shown by no dialog gets
// nothing.
void userPressKey(HWND wnd, UINT vk) {
    Window* w = findWindow(wnd);
    if (!w)
        return;
    DialogWindow* d = w->shownBy();
    if (!d || dialogKey(*d, wnd, vk, false, false))
        return;
    if (w != d)
        controlKey(*w, vk);
}

void userMouse(HWND wnd, UINT msg, int x, int y) {
    Window* w = findWindow(wnd);
    if (!w)
        return;
    // A control inside a dialog passes its event to the dialog, with the point shifted by the
    // control's m_rect origin: (5, 5) in a control at left 100, top 40 becomes (105, 45).
    if (!w->asDialog() && w->parentDialog()) {
        x += w->m_rect.left;
        y += w->m_rect.top;
        w = w->parentDialog();
    }
    // Only button-down and double-click messages carry a held button; a move or any other message
    // carries none.
    UINT keys = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK ? MK_LBUTTON
                : msg == WM_RBUTTONDOWN                          ? MK_RBUTTON
                                                                 : 0;
    mouseInput(w->m_handle, msg, x, y, keys);
}

void userChooseSystemMenuItem(HWND wnd, UINT id) {
    chooseSystemMenuItem(wnd, id);
}

void userTrackbarTo(HWND trackbar, int pos) {
    if (Window* w = findWindow(trackbar))
        trackbarTo(*w, pos);
}

void userUpDownClick(HWND updown, int delta) {
    // Only the sign of delta counts: 5 steps up once like 1, and 0 steps down.
    if (Window* w = findWindow(updown))
        upDownStep(*w, delta > 0 ? 1 : -1);
}

void userUpDownHold(HWND updown, int delta, int milliseconds) {
    userUpDownPress(updown, delta);
    // Events are processed every 2 ms until the time is up, so the held arrow can repeat in the
    // meantime.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        userProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The control may have gone while held; then this does nothing.
    userUpDownRelease(updown);
}

void userUpDownPress(HWND updown, int delta) {
    // A handle without an up-down view does nothing.
    if (UpDownView* view = upDownView(updown))
        view->press(delta > 0 ? 1 : -1);
}

void userUpDownDrag(HWND updown, int x, int y) {
    if (UpDownView* view = upDownView(updown))
        view->pointerAt(wxPoint(x, y));
}

void userUpDownRelease(HWND updown) {
    if (UpDownView* view = upDownView(updown))
        view->release();
}

void userTypeText(HWND edit, const char* text) {
    if (Window* w = findWindow(edit))
        typeText(*w, text);
}

BOOL userGetSurface(HWND dlg, const uint32_t** pixels, int* width, int* height, int* stride) {
    DialogWindow* d = findDialog(dlg);
    // Each out-pointer may be NULL and is then skipped. stride is in bytes, four per pixel, so a
    // width of 200 gives 800.
    if (!d || d->m_pixels.empty())
        return FALSE;
    if (pixels)
        *pixels = d->m_pixels.data();
    if (width)
        *width = d->m_surfaceWidth;
    if (height)
        *height = d->m_surfaceHeight;
    if (stride)
        *stride = d->m_surfaceWidth * 4;
    return TRUE;
}
