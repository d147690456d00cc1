// What the screen shows of a window, written as PNG.
#include <wx/window.h>

#include <gtk/gtk.h>

#include <chrono>
#include <thread>
#include <vector>

#include "user/ModalWindows.h"
#include "testing/UserDrivers.h"
#include "user/Toolkit.h"

namespace {

// What the screen shows of wnd once the toolkit has finished drawing; NULL when it is not
// on screen. The caller unrefs the result.
GdkPixbuf* grabWindow(HWND wnd) {
    wxWindow* w = userNativeWindow(wnd);
    if (!w || !w->IsShownOnScreen())
        return nullptr;
    // Let the toolkit finish drawing: its frame clock paints a little after the events.
    for (int i = 0; i < 10; ++i) {
        userProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    userProcessPending();
    GdkWindow* gdk = gtk_widget_get_window(static_cast<GtkWidget*>(w->GetHandle()));
    if (!gdk)
        return nullptr;
    return gdk_pixbuf_get_from_window(gdk, 0, 0, gdk_window_get_width(gdk),
                                      gdk_window_get_height(gdk));
}

}  // namespace

BOOL userSaveWindowPng(HWND wnd, const char* path) {
    if (!path)
        return FALSE;
    GdkPixbuf* shot = grabWindow(wnd);
    if (!shot)
        return FALSE;
    const gboolean saved = gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved ? TRUE : FALSE;
}

BOOL userReadScreenPixel(HWND wnd, int x, int y, uint32_t* rgb) {
    std::vector<uint32_t> pixels;
    if (!rgb || !userReadScreenRect(wnd, RECT{x, y, x + 1, y + 1}, &pixels))
        return FALSE;
    *rgb = pixels[0];
    return TRUE;
}

BOOL userReadScreenRect(HWND wnd, RECT rect, std::vector<uint32_t>* rgb) {
    GdkPixbuf* shot = grabWindow(wnd);
    if (!shot || !rgb)
        return shot ? (g_object_unref(shot), FALSE) : FALSE;
    BOOL ok = FALSE;
    if (rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
        rect.right <= gdk_pixbuf_get_width(shot) && rect.bottom <= gdk_pixbuf_get_height(shot)) {
        rgb->clear();
        for (int y = rect.top; y < rect.bottom; ++y) {
            for (int x = rect.left; x < rect.right; ++x) {
                const guchar* p = gdk_pixbuf_get_pixels(shot) +
                                  ptrdiff_t(y) * gdk_pixbuf_get_rowstride(shot) +
                                  ptrdiff_t(x) * gdk_pixbuf_get_n_channels(shot);
                rgb->push_back(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
            }
        }
        ok = TRUE;
    }
    g_object_unref(shot);
    return ok;
}
