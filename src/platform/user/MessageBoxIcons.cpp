// The message boxes' icons as the platform shows them: stop (a red disc with a white cross),
// warning (a yellow triangle with a black exclamation mark), information (a blue disc with a
// white "i") and question (a blue disc with a white "?"). Drawn here, so that they look the
// same whatever icon theme is installed; served to the toolkit's message dialogs through its
// art provider.
#include <wx/artprov.h>
#include <wx/image.h>

#include <gtk/gtk.h>

#include <cmath>

#include "ToolkitSetup.h"

namespace user {

namespace {

enum class Sign { Stop, Warning, Information, Question };

void disc(cairo_t* cr, double r, double g, double b) {
    cairo_arc(cr, 16, 16, 15, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, r * 0.8, g * 0.8, b * 0.8);
    cairo_fill_preserve(cr);
    cairo_new_path(cr);
    cairo_arc(cr, 16, 16, 14, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
}

void dot(cairo_t* cr, double x, double y, double radius) {
    cairo_new_path(cr);
    cairo_arc(cr, x, y, radius, 0, 2 * M_PI);
    cairo_fill(cr);
}

// Draws sign in a 32 x 32 box (the context is scaled to the size asked for).
void drawSign(cairo_t* cr, Sign sign) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (sign) {
    case Sign::Stop:
        disc(cr, 0.85, 0.16, 0.12);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 3.2);
        cairo_move_to(cr, 10.5, 10.5);
        cairo_line_to(cr, 21.5, 21.5);
        cairo_move_to(cr, 21.5, 10.5);
        cairo_line_to(cr, 10.5, 21.5);
        cairo_stroke(cr);
        break;
    case Sign::Warning:
        cairo_move_to(cr, 16, 2.5);
        cairo_line_to(cr, 30, 28.5);
        cairo_line_to(cr, 2, 28.5);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 1.0, 0.8, 0.2);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 1.5);
        cairo_set_source_rgb(cr, 0.75, 0.55, 0.0);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 3);
        cairo_move_to(cr, 16, 11);
        cairo_line_to(cr, 16, 19.5);
        cairo_stroke(cr);
        dot(cr, 16, 24.2, 1.8);
        break;
    case Sign::Information:
        disc(cr, 0.0, 0.42, 0.78);
        cairo_set_source_rgb(cr, 1, 1, 1);
        dot(cr, 16, 9.5, 2.1);
        cairo_set_line_width(cr, 3.4);
        cairo_move_to(cr, 16, 14.5);
        cairo_line_to(cr, 16, 23.5);
        cairo_stroke(cr);
        break;
    case Sign::Question:
        disc(cr, 0.0, 0.42, 0.78);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_set_line_width(cr, 3);
        cairo_new_path(cr);
        cairo_arc(cr, 16, 12, 4.5, M_PI, 2 * M_PI + M_PI / 3);
        cairo_line_to(cr, 16, 17.5);
        cairo_line_to(cr, 16, 19);
        cairo_stroke(cr);
        dot(cr, 16, 24, 1.9);
        break;
    }
}

wxBitmap signBitmap(Sign sign, int size) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size / 32.0, size / 32.0);
    drawSign(cr, sign);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Cairo keeps premultiplied native-endian ARGB; the toolkit's image wants RGB and alpha.
    wxImage image(size, size);
    image.InitAlpha();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int x = 0; x < size; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            auto channel = [a](uint32_t c) {
                return (unsigned char)(a ? std::min(255u, (c * 255 + a / 2) / a) : 0);
            };
            image.SetRGB(x, y, channel(p >> 16 & 0xFF), channel(p >> 8 & 0xFF), channel(p & 0xFF));
            image.SetAlpha(x, y, (unsigned char)a);
        }
    }
    cairo_surface_destroy(surface);
    return wxBitmap(image);
}

class MessageBoxArt : public wxArtProvider {
protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient& client,
                          const wxSize& size) override {
        if (client != wxART_MESSAGE_BOX)
            return wxNullBitmap;
        const int side = size.IsFullySpecified() ? std::min(size.x, size.y) : 32;
        if (side <= 0)
            return wxNullBitmap;
        if (id == wxART_ERROR)
            return signBitmap(Sign::Stop, side);
        if (id == wxART_WARNING)
            return signBitmap(Sign::Warning, side);
        if (id == wxART_INFORMATION)
            return signBitmap(Sign::Information, side);
        if (id == wxART_QUESTION)
            return signBitmap(Sign::Question, side);
        return wxNullBitmap;
    }
};

}  // namespace

void installMessageBoxIcons() {
    // Owned by the toolkit from here; it deletes its providers as it ends.
    wxArtProvider::Push(new MessageBoxArt);
}

}  // namespace user
