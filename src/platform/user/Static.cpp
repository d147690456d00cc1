// The Static class. Texts are native labels; frames, rectangles, icons and bitmaps are drawn
// into the dialog's surface while it is erased, because the program paints into the same
// surface around and inside them. Edges are drawn there too.
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include "Controls.h"
#include "Dialog.h"
#include "SunkenEdge.h"
#include "ResourceImages.h"
#include "gdi/SoftwareDc.h"

namespace user {

namespace {

// Label types are native wxStaticText widgets. The types listed in drawnIntoSurface have no widget
// and are drawn by paintSurface.
class StaticWindow : public Window {
public:
    // The image id comes from the template. Zero loads nothing.
    explicit StaticWindow(int imageId) : Window(Kind::Static, WC_STATICA), m_imageId(imageId) {}
    ~StaticWindow() override {
        if (m_bitmap && m_ownsBitmap)
            DeleteObject(m_bitmap);
    }

    // The icon or bitmap loads before the drawn-type check, because only those types use it.
    void create(DialogWindow& dlg) override {
        if (type() == SS_ICON && m_imageId)
            m_icon = LoadIconA(nullptr, MAKEINTRESOURCEA(m_imageId));
        if (type() == SS_BITMAP && m_imageId)
            m_bitmap = LoadBitmapA(nullptr, MAKEINTRESOURCEA(m_imageId));
        if (drawnIntoSurface())
            return;
        const RECT in = inner();
        // SS_CENTER and SS_RIGHT map to the label's alignment; every other type is left-aligned.
        long align = (type() == SS_CENTER)  ? wxALIGN_CENTRE_HORIZONTAL
                     : (type() == SS_RIGHT) ? wxALIGN_RIGHT
                                            : wxALIGN_LEFT;
        auto* label = new wxStaticText(dlg.m_client, wxID_ANY, caption(), wxPoint(in.left, in.top),
                                       wxSize(in.right - in.left, in.bottom - in.top),
                                       align | wxST_NO_AUTORESIZE);
        m_native = label;
        if (GTK_IS_LABEL(label->GetHandle())) {
            GtkLabel* gl = GTK_LABEL(label->GetHandle());
            // Text starts at the top unless SS_CENTERIMAGE centres it; it wraps by words.
            gtk_label_set_yalign(gl, (m_style & SS_CENTERIMAGE) ? 0.5f : 0.0f);
            gtk_label_set_line_wrap(gl, !(m_style & SS_CENTERIMAGE));
        }
        fitNative(dlg, *this);
    }

    // The whole dialog is invalidated, so the edge drawn in the surface at the old rectangle is
    // erased as well as redrawn at the new one.
    void applyRect() override {
        if (m_native) {
            const RECT in = inner();
            m_native->SetSize(in.left, in.top, in.right - in.left, in.bottom - in.top);
        }
        if (parentDialog())
            InvalidateRect(parentDialog()->m_handle, nullptr, TRUE);
    }

    // Drawn types have no label, and for them the text is not shown.
    void applyText() override {
        if (m_native)
            static_cast<wxStaticText*>(m_native)->SetLabel(caption());
    }

    void applyVisible() override {
        Window::applyVisible();
        // The edges live in the surface.
        if (m_native && edgeWidth() && parentDialog())
            InvalidateRect(parentDialog()->m_handle, &m_rect, TRUE);
    }

    // Frames, rectangles and images have no widget; paintSurface draws them while the dialog is
    // erased.
    bool drawnIntoSurface() const override {
        const DWORD t = type();
        return t == SS_ICON || t == SS_BITMAP || t == SS_BLACKFRAME || t == SS_BLACKRECT ||
               t == SS_ETCHEDFRAME;
    }
    // A static reacts to the mouse only with SS_NOTIFY, which is what makes it report STN_CLICKED
    // and STN_DBLCLK.
    bool hitOpaque() const override { return (m_style & SS_NOTIFY) != 0; }

    void mouse(UINT msg) override {
        if (msg == WM_LBUTTONDOWN)
            notifyParent(*this, STN_CLICKED);
        else if (msg == WM_LBUTTONDBLCLK)
            notifyParent(*this, STN_DBLCLK);
    }

    // STM_SETICON carries the icon in wParam. STM_SETIMAGE carries the kind in wParam and the
    // handle in lParam. Both return the previous image.
    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        switch (msg) {
        case STM_SETICON:
            return reinterpret_cast<LRESULT>(
                setImage(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam)));
        case STM_SETIMAGE:
            return reinterpret_cast<LRESULT>(
                setImage(UINT(wParam), reinterpret_cast<HANDLE>(lParam)));
        default: return Window::handleMessage(msg, wParam, lParam);
        }
    }

    // The edge goes first, on the full rectangle; the content then fills the inner rectangle
    // inside it.
    void paintSurface(HDC dc) override {
        if (const int edge = edgeWidth())
            drawSunkenEdge(dc, m_rect, edge);
        const RECT in = inner();
        switch (type()) {
        case SS_BLACKFRAME: {
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            FrameRect(dc, &in, black);
            DeleteObject(black);
            break;
        }
        case SS_BLACKRECT: {
            HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
            FillRect(dc, &in, black);
            DeleteObject(black);
            break;
        }
        // For in = {10,10,50,30}, the white frame sits at {11,11,50,30} and the grey frame at
        // {10,10,49,29}. The grey frame is drawn second, so it covers the white where they
        // overlap.
        case SS_ETCHEDFRAME: {
            HBRUSH shadow = CreateSolidBrush(RGB(160, 160, 160)),
                   light = CreateSolidBrush(RGB(255, 255, 255));
            RECT outer{in.left, in.top, in.right - 1, in.bottom - 1},
                inner{in.left + 1, in.top + 1, in.right, in.bottom};
            FrameRect(dc, &inner, light);
            FrameRect(dc, &outer, shadow);
            DeleteObject(shadow);
            DeleteObject(light);
            break;
        }
        case SS_ICON:
            if (m_icon) {
                int w = 0, h = 0;
                // With a null buffer, gdiGetIconPixels only reports the icon's size.
                gdiGetIconPixels(m_icon, &w, &h, nullptr);
                POINT at = imageOrigin(in, w, h);
                DrawIcon(dc, at.x, at.y, m_icon);
            }
            break;
        case SS_BITMAP:
            if (m_bitmap) {
                BITMAP bm{};
                GetObjectA(m_bitmap, sizeof bm, &bm);
                POINT at = imageOrigin(in, bm.bmWidth, bm.bmHeight);
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, m_bitmap);
                // Cut to the control; the clip is the eraser's again afterwards.
                const int saved = SaveDC(dc);
                IntersectClipRect(dc, in.left, in.top, in.right, in.bottom);
                BitBlt(dc, at.x, at.y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
                RestoreDC(dc, saved);
                SelectObject(mem, old);
                DeleteDC(mem);
            }
            break;
        default: break;
        }
    }

private:
    DWORD type() const { return m_style & SS_TYPEMASK; }
    // A client edge is 2 pixels and takes precedence. A static edge or SS_SUNKEN is 1; otherwise
    // there is no edge.
    int edgeWidth() const {
        return (m_exStyle & WS_EX_CLIENTEDGE)                              ? 2
               : (m_exStyle & (WS_EX_STATICEDGE)) || (m_style & SS_SUNKEN) ? 1
                                                                           : 0;
    }
    // For example, {0,0,100,20} with a client edge gives {2,2,98,18}.
    RECT inner() const {
        RECT r = m_rect;
        InflateRect(&r, -edgeWidth(), -edgeWidth());
        return r;
    }
    // With SS_NOPREFIX, each '&' is doubled, so the label shows it literally instead of as a
    // mnemonic.
    wxString caption() const {
        wxString s = wxString::FromUTF8(m_text);
        // Without SS_NOPREFIX '&' marks a mnemonic, as the toolkit's labels read it too.
        if (m_style & SS_NOPREFIX)
            s.Replace("&", "&&");
        return s;
    }
    // For a 40-pixel-wide area and a 32-pixel image, the image starts 4 pixels in. A larger image
    // gets a negative offset, centring the overflow.
    POINT imageOrigin(const RECT& in, int w, int h) const {
        if (m_style & SS_CENTERIMAGE)
            return {in.left + (in.right - in.left - w) / 2, in.top + (in.bottom - in.top - h) / 2};
        return {in.left, in.top};
    }
    // A bitmap the static owns is deleted here, and nullptr is returned in its place. A kind other
    // than icon or bitmap changes nothing and returns nullptr, but still repaints.
    HANDLE setImage(UINT kind, HANDLE image) {
        HANDLE previous = nullptr;
        if (kind == IMAGE_ICON) {
            previous = m_icon;
            m_icon = static_cast<HICON>(image);
        } else if (kind == IMAGE_BITMAP) {
            // The program owns what it sets; the template's own bitmap is ours to free.
            previous = m_ownsBitmap ? nullptr : m_bitmap;
            if (m_ownsBitmap && m_bitmap)
                DeleteObject(m_bitmap);
            m_bitmap = static_cast<HBITMAP>(image);
            m_ownsBitmap = false;
        }
        if (parentDialog())
            InvalidateRect(parentDialog()->m_handle, &m_rect, TRUE);
        return previous;
    }

    int m_imageId;
    HICON m_icon = nullptr;      // shared (LoadIconA) or the program's
    HBITMAP m_bitmap = nullptr;  // ours while m_ownsBitmap
    // The flag starts true, so a bitmap loaded from the template is freed by the destructor. Once
    // the program sets an image, the flag stays false.
    bool m_ownsBitmap = true;
};

}  // namespace

std::unique_ptr<Window> makeStatic(int imageId) {
    return std::make_unique<StaticWindow>(imageId);
}

}  // namespace user
