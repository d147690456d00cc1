// A compact style sheet for the native controls: GTK's default minimum heights and paddings
// are larger than the platform's controls (a 15-unit edit is 22 pixels high), so without it
// a control would grow past its template rectangle. Also the look of a flat push button.
#include <gtk/gtk.h>

#include <cstdio>

#include "ToolkitSetup.h"

namespace user {

namespace {

const char CompactCss[] = R"css(
entry { min-height: 0; min-width: 0; padding: 0 3px; margin: 0; }
button { min-height: 0; min-width: 0; padding: 0 2px; margin: 0; }
combobox button.combo { min-height: 0; padding: 0 3px; }
combobox box, combobox cellview { min-height: 0; }
combobox arrow { min-height: 10px; min-width: 10px; }
checkbutton, radiobutton { min-height: 0; padding: 0; margin: 0; }
checkbutton check, radiobutton radio { min-height: 12px; min-width: 12px; margin: 0 4px 0 0; padding: 0; }
scale { min-height: 0; min-width: 0; padding: 0; margin: 0; }
scale trough { min-height: 4px; margin: 0 6px; }
scale slider { min-height: 14px; min-width: 14px; margin: -6px; }
scale contents { margin: 0; }
frame > border { margin: 0; }
label { min-height: 0; padding: 0; margin: 0; }
)css";

// A flat push button: one thin frame around a flat face that lightens under the pointer and
// darkens while pressed. The toolkit gives a borderless button a style of its own that hides
// any frame, so this sheet sits above it.
const char FlatButtonCss[] = R"css(
button.flat { border: 1px solid #8a8a8a; border-radius: 0; background-image: none; background-color: #e6e6e6;
  box-shadow: none; }
button.flat:hover { background-color: #efefef; }
button.flat:active, button.flat:checked { background-color: #cdcdcd; }
button.flat:disabled { border-color: #b8b8b8; }
)css";

void addStyleSheet(GdkScreen* screen, const char* sheet, guint priority) {
    GtkCssProvider* css = gtk_css_provider_new();
    GError* error = nullptr;
    if (!gtk_css_provider_load_from_data(css, sheet, -1, &error)) {
        std::fprintf(stderr, "%s: control style sheet: %s\n", applicationName(),
                     error ? error->message : "invalid");
        if (error)
            g_error_free(error);
    }
    // The screen holds its own reference; ours goes now.
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(css), priority);
    g_object_unref(css);
}

}  // namespace

void applyCompactStyle() {
    GdkScreen* screen = gdk_screen_get_default();
    if (!screen)
        return;
    addStyleSheet(screen, CompactCss, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    addStyleSheet(screen, FlatButtonCss, GTK_STYLE_PROVIDER_PRIORITY_USER);
}

}  // namespace user
