// What the screen shows of a window, written as PNG.
#include <wx/window.h>

#include <gtk/gtk.h>

#include <chrono>
#include <thread>

#include "NativeWindow.h"
#include "user/UserDriver.h"

BOOL userSaveWindowPng(HWND wnd, const char* path) {
    wxWindow* w = userNativeWindow(wnd);
    if (!w || !path || !w->IsShownOnScreen())
        return FALSE;
    // Let the toolkit finish drawing: its frame clock paints a little after the events.
    for (int i = 0; i < 10; ++i) {
        userProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    userProcessPending();
    GdkWindow* gdk = gtk_widget_get_window(static_cast<GtkWidget*>(w->GetHandle()));
    if (!gdk)
        return FALSE;
    const int width = gdk_window_get_width(gdk), height = gdk_window_get_height(gdk);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk, 0, 0, width, height);
    if (!shot)
        return FALSE;
    const gboolean saved = gdk_pixbuf_save(shot, path, "png", nullptr, nullptr);
    g_object_unref(shot);
    return saved ? TRUE : FALSE;
}
