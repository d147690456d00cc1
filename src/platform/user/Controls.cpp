// Creating controls by class name, and what they share.
#include <wx/window.h>

#include <gtk/gtk.h>

#include <strings.h>

#include "Controls.h"
#include "Dialog.h"

namespace user {

std::unique_ptr<Window> makeControl(const DialogItemTemplate& item) {
    const char* cls = item.cls ? item.cls : "";
    // Class names compare without regard to case, as the platform's do.
    if (!strcasecmp(cls, WC_BUTTONA))
        return makeButton(item.style);
    if (!strcasecmp(cls, WC_EDITA))
        return makeEdit();
    if (!strcasecmp(cls, WC_STATICA))
        return makeStatic(item.imageId);
    if (!strcasecmp(cls, WC_COMBOBOXA))
        return makeComboBox();
    if (!strcasecmp(cls, TRACKBAR_CLASSA))
        return makeTrackbar();
    if (!strcasecmp(cls, UPDOWN_CLASSA))
        return makeUpDown();
    return nullptr;
}

void fitNative(DialogWindow& dlg, Window& w) {
    wxWindow* n = w.m_native;
    if (!n)
        return;
    n->SetFont(dlg.m_font);
    const wxSize size = n->GetSize();
    // The rectangle is also the widget's request, so that GTK neither grows nor warns.
    gtk_widget_set_size_request(static_cast<GtkWidget*>(n->GetHandle()), size.x, size.y);
    n->SetSize(n->GetPosition().x, n->GetPosition().y, size.x, size.y);
    if (!w.visible())
        n->Hide();
    if (!w.enabled())
        n->Disable();
}

void controlKey(Window& w, UINT vk) {
    switch (w.kind()) {
    case Kind::Button:
        if (vk == VK_SPACE)
            SendMessageA(w.m_handle, BM_CLICK, 0, 0);
        break;
    case Kind::Trackbar: {
        const int pos = int(SendMessageA(w.m_handle, TBM_GETPOS, 0, 0));
        if (vk == VK_LEFT || vk == VK_UP)
            trackbarTo(w, std::max(pos - 1, int(SendMessageA(w.m_handle, TBM_GETRANGEMIN, 0, 0))));
        else if (vk == VK_RIGHT || vk == VK_DOWN)
            trackbarTo(w, std::min(pos + 1, int(SendMessageA(w.m_handle, TBM_GETRANGEMAX, 0, 0))));
        break;
    }
    default: break;
    }
}

}  // namespace user

// Every class exists from the start: nothing to register.
BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}
