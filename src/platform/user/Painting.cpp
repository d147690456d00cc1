// The painting model (see Painting.h): erase and paint into the surface, then one copy of
// the painted area to the screen.
#include "Painting.h"

#include <wx/settings.h>

#include <map>

#include "ClientArea.h"
#include "Dialog.h"
#include "HandleTable.h"
#include "gdi/SoftwareDc.h"
#include "user/Toolkit.h"

namespace user {

namespace {

// Starts from the first rectangle rather than an empty one, so the origin is not pulled in:
// {10,10,20,20} and {30,5,40,15} give {10,5,40,20}.
RECT boundingBox(const std::vector<RECT>& rects) {
    if (rects.empty())
        return {0, 0, 0, 0};
    RECT box = rects[0];
    for (const RECT& r : rects)
        UnionRect(&box, &box, &r);
    return box;
}

void showOnScreen(DialogWindow& d, const std::vector<RECT>& rects) {
    if (!d.m_client)
        return;
    for (const RECT& r : rects)
        d.m_client->RefreshRect(wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top), false);
}

// Window contexts handed out by GetDC, to be released by ReleaseDC.
struct WindowDc {
    HWND dialog;
    // In the dialog's surface coordinates; the part refreshed on screen at release.
    RECT area;
};
std::map<HDC, WindowDc> g_windowDcs;  // user-interface thread only

// The context draws straight into the dialog's pixel buffer: origin is the area's top-left pixel
// and the stride is a full surface row. On a surface 200 wide, a child at left 10, top 20 starts
// 20 * 200 + 10 = 4010 pixels in. Null for an unknown window, one no dialog shows, a dialog with
// no surface, or an area wholly outside the surface.
HDC getWindowDc(HWND wnd) {
    Window* w = findWindow(wnd);
    if (!w)
        return nullptr;
    DialogWindow* d = w->shownBy();
    if (!d || !d->m_surfaceDc)
        return nullptr;
    RECT area = d == w ? RECT{0, 0, d->m_surfaceWidth, d->m_surfaceHeight} : w->m_rect;
    const RECT surface{0, 0, d->m_surfaceWidth, d->m_surfaceHeight};
    IntersectRect(&area, &area, &surface);
    if (IsRectEmpty(&area))
        return nullptr;
    uint32_t* origin =
        d->m_pixels.data() + size_t(area.top) * size_t(d->m_surfaceWidth) + size_t(area.left);
    HDC dc = gdiCreateFramebufferDc(origin, area.right - area.left, area.bottom - area.top,
                                    d->m_surfaceWidth * 4);
    if (dc)
        g_windowDcs[dc] = {d->m_handle, area};
    return dc;
}

// 0 for a context GetDC did not hand out.
int releaseWindowDc(HWND, HDC dc) {
    auto it = g_windowDcs.find(dc);
    if (it == g_windowDcs.end())
        return 0;
    // What was drawn outside a paint reaches the screen now.
    if (DialogWindow* d = findDialog(it->second.dialog))
        showOnScreen(*d, {it->second.area});
    gdiDestroyDc(dc);
    g_windowDcs.erase(it);
    return 1;
}

}  // namespace

// Read once, on the first call; a light grey when the system has no usable button-face colour.
uint32_t dialogColour() {
    static const uint32_t colour = [] {
        wxColour c = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
        return c.IsOk() ? (uint32_t(c.Red()) << 16 | uint32_t(c.Green()) << 8 | c.Blue())
                        : 0xF0F0F0u;
    }();
    return colour;
}

COLORREF dialogColorRef() {
    const uint32_t c = dialogColour();
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
}

void installWindowDcProvider() {
    gdiSetWindowDcProvider(getWindowDc, releaseWindowDc);
}

void scheduleRepaint() {
    userPost([] { runRepaints(); });
}

void runRepaints() {
    // Dialogs destroyed since they were marked are skipped.
    for (HWND wnd : takeDirtyDialogs())
        if (DialogWindow* d = findDialog(wnd))
            paintNow(*d);
}

void paintNow(DialogWindow& d) {
    // A hidden window is painted when it is shown (showing invalidates it all).
    if (!IsWindowVisible(d.m_handle) || !hasUpdate(d.m_handle))
        return;
    SendMessageA(d.m_handle, WM_PAINT, 0, 0);
}

void eraseDialog(DialogWindow& d, HDC dc) {
    if (!dc)
        return;
    HBRUSH face = CreateSolidBrush(dialogColorRef());
    RECT all{0, 0, d.m_surfaceWidth, d.m_surfaceHeight};
    FillRect(dc, &all, face);
    DeleteObject(face);
    // Bottom of the Z order first: the first control of the template ends on top.
    for (auto it = d.m_children.rbegin(); it != d.m_children.rend(); ++it)
        if ((*it)->visible())
            (*it)->paintSurface(dc);
}

}  // namespace user

using namespace user;

// Nested paints share one list: the outermost BeginPaint replaces m_paintRects, inner ones append,
// so the outermost EndPaint shows everything painted in between. The clip is the union of this
// update's rectangles.
HDC BeginPaint(HWND wnd, PAINTSTRUCT* paint) {
    DialogWindow* d = findDialog(wnd);
    if (!d || !paint || !d->m_surfaceDc)
        return nullptr;
    PendingUpdate update;
    takeUpdate(wnd, update);
    if (d->m_paintDepth++ == 0)
        d->m_paintRects = update.rects;
    else
        d->m_paintRects.insert(d->m_paintRects.end(), update.rects.begin(), update.rects.end());
    HDC dc = d->m_surfaceDc;
    SaveDC(dc);  // the proc gets the default state; EndPaint restores it
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    HRGN part = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : update.rects) {
        SetRectRgn(part, r.left, r.top, r.right, r.bottom);
        CombineRgn(clip, clip, part, RGN_OR);
    }
    SelectClipRgn(dc, clip);
    DeleteObject(part);
    DeleteObject(clip);
    *paint = {};
    paint->hdc = dc;
    paint->rcPaint = boundingBox(update.rects);
    // WM_ERASEBKGND returns nonzero when it erased; otherwise the painter must.
    paint->fErase =
        update.erase && !SendMessageA(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    return dc;
}

BOOL EndPaint(HWND wnd, const PAINTSTRUCT* paint) {
    DialogWindow* d = findDialog(wnd);
    if (!d || d->m_paintDepth == 0)
        return FALSE;
    SelectClipRgn(d->m_surfaceDc, nullptr);
    RestoreDC(d->m_surfaceDc, -1);
    // Only the outermost EndPaint copies to the screen; inner ones just restore the context.
    if (--d->m_paintDepth > 0)
        return TRUE;
    showOnScreen(*d, d->m_paintRects);
    d->m_paintRects.clear();
    return TRUE;
}

BOOL ValidateRect(HWND wnd, const RECT* rect) {
    Window* w = findWindow(wnd);
    if (!w)
        return FALSE;
    DialogWindow* d = w->shownBy();
    if (!d)
        return FALSE;
    // A child's rectangle is in its own coordinates and is moved into the dialog's: a child at
    // (10,20)-(60,40) with a null rect gives {0,0,50,20}, then {10,20,60,40}.
    if (d != w) {
        RECT r =
            rect ? *rect
                 : RECT{0, 0, w->m_rect.right - w->m_rect.left, w->m_rect.bottom - w->m_rect.top};
        OffsetRect(&r, w->m_rect.left, w->m_rect.top);
        validate(d->m_handle, &r);
    } else {
        validate(wnd, rect);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND wnd) {
    DialogWindow* d = findDialog(wnd);
    if (!d)
        return findWindow(wnd) ? TRUE : FALSE;
    paintNow(*d);
    return TRUE;
}
