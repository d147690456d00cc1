#include "NativeProbe.h"

#include <wx/window.h>

#include <gtk/gtk.h>

#include "NativeWindow.h"

bool probeNative(HWND wnd, NativeGeometry* out) {
    wxWindow* w = userNativeWindow(wnd);
    if (!w)
        return false;
    auto* widget = static_cast<GtkWidget*>(w->GetHandle());
    GtkAllocation a{};
    gtk_widget_get_allocation(widget, &a);
    // wx places a control in a container of its parent window: the parent's origin is 0.
    out->allocation = {a.x, a.y, a.x + a.width, a.y + a.height};
    int minW = 0, natW = 0, minH = 0, natH = 0;
    // The minimum without our size request, i.e. what the style sheet allows.
    int reqW = 0, reqH = 0;
    gtk_widget_get_size_request(widget, &reqW, &reqH);
    gtk_widget_set_size_request(widget, -1, -1);
    gtk_widget_get_preferred_width(widget, &minW, &natW);
    gtk_widget_get_preferred_height_for_width(widget, a.width, &minH, &natH);
    gtk_widget_set_size_request(widget, reqW, reqH);
    out->minWidth = minW;
    out->minHeight = minH;
    return true;
}

void closeOpenMenus() {
    GList* all = gtk_window_list_toplevels();
    for (GList* l = all; l; l = l->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
        if (child && GTK_IS_MENU(child))
            gtk_menu_shell_cancel(GTK_MENU_SHELL(child));
    }
    g_list_free(all);
}
