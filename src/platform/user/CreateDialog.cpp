// Dialogs from templates: the native window, the controls in template order, WM_INITDIALOG
// and the first showing.
#include <wx/frame.h>

#include <algorithm>

#include "ClientArea.h"
#include "Controls.h"
#include "Dialog.h"
#include "HandleTable.h"
#include "Input.h"
#include "NativeWindow.h"
#include "user/Toolkit.h"

namespace user {

namespace {

// Translates window style bits into toolkit frame flags; a caption is always present. An owned
// frame without WS_EX_APPWINDOW floats above its owner and stays off the taskbar.
long frameStyle(DWORD style, DWORD exStyle, bool owned) {
    long s = wxCAPTION;
    if (style & WS_SYSMENU)
        s |= wxSYSTEM_MENU | wxCLOSE_BOX;
    if (style & WS_MINIMIZEBOX)
        s |= wxMINIMIZE_BOX;
    if (style & WS_MAXIMIZEBOX)
        s |= wxMAXIMIZE_BOX;
    if (style & WS_THICKFRAME)
        s |= wxRESIZE_BORDER;
    if (owned && !(exStyle & WS_EX_APPWINDOW))
        s |= wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR;
    return s;
}

// Builds the native side of d. A child dialog becomes a ClientArea inside its parent dialog's
// client area, or else inside the parent's own native widget, with its rectangle in parent
// coordinates; it fails when the parent has neither. A top-level dialog gets a frame that holds a
// ClientArea of the template's size.
bool createNative(DialogWindow& d, const DialogTemplate& t, HWND parent, bool child) {
    const int w = dialogUnitsX(d, t.cx), h = dialogUnitsY(d, t.cy);
    int x = dialogUnitsX(d, t.x), y = dialogUnitsY(d, t.y);
    if (child) {
        Window* p = findWindow(parent);
        DialogWindow* pd = p ? p->asDialog() : nullptr;
        wxWindow* host = pd ? static_cast<wxWindow*>(pd->m_client) : userNativeWindow(parent);
        if (!host)
            return false;
        d.m_client = new ClientArea(host, d.m_handle, wxPoint(x, y), wxSize(w, h));
        d.m_rect = {x, y, x + w, y + h};
        d.m_native = d.m_client;
        return true;
    }
    // The template's x and y for a top-level dialog count from the owner's client area, so origin
    // is that area's screen position; with no owner they are screen coordinates.
    DialogWindow* owner = findDialog(d.m_owner);
    wxWindow* ownerFrame = owner ? userNativeWindow(owner->m_handle) : nullptr;
    wxPoint origin(0, 0);
    wxSize area = wxGetDisplaySize();
    if (owner && owner->m_client)
        origin = owner->m_client->GetScreenPosition();
    // Centring example: with w 400 and h 300, no owner and a 1920 by 1080 display, x is 760 and y
    // is 390. Origin is subtracted here because it is added back when the frame is placed.
    if ((t.style & DS_CENTER) || !owner) {
        wxRect around =
            owner && ownerFrame ? ownerFrame->GetScreenRect() : wxRect(wxPoint(0, 0), area);
        x = around.x + (around.width - w) / 2 - origin.x;
        y = around.y + (around.height - h) / 2 - origin.y;
    }
    // Negative offsets are clamped, so the frame never starts left of or above the origin.
    auto* frame = new wxFrame(ownerFrame, wxID_ANY, wxString::FromUTF8(t.caption ? t.caption : ""),
                              wxPoint(origin.x + std::max(x, 0), origin.y + std::max(y, 0)),
                              wxDefaultSize, frameStyle(t.style, t.exStyle, ownerFrame != nullptr));
    d.m_frame = frame;
    d.m_client = new ClientArea(frame, d.m_handle, wxPoint(0, 0), wxSize(w, h));
    frame->SetClientSize(w, h);
    // Not resizable: the client area is the template's size.
    frame->SetMinClientSize(wxSize(w, h));
    frame->SetMaxClientSize(wxSize(w, h));
    // The veto stops the toolkit from destroying the frame on its own. The handle may already be
    // gone when the event arrives, hence the IsWindow check.
    frame->Bind(wxEVT_CLOSE_WINDOW, [wnd = d.m_handle](wxCloseEvent& e) {
        // The close box is the system menu's Close.
        if (e.CanVeto())
            e.Veto();
        if (IsWindow(wnd))
            SendMessageA(wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // Keys the dialog manager knows are mapped to virtual keys and offered to dialogKey with the
    // focused control's handle. Any other key, or one that dialogKey declines, is skipped so the
    // focused widget still receives it.
    frame->Bind(wxEVT_CHAR_HOOK, [wnd = d.m_handle](wxKeyEvent& e) {
        DialogWindow* dlg = findDialog(wnd);
        UINT vk = 0;
        switch (e.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: vk = VK_RETURN; break;
        case WXK_ESCAPE: vk = VK_ESCAPE; break;
        case WXK_TAB: vk = VK_TAB; break;
        case WXK_LEFT: vk = VK_LEFT; break;
        case WXK_UP: vk = VK_UP; break;
        case WXK_RIGHT: vk = VK_RIGHT; break;
        case WXK_DOWN: vk = VK_DOWN; break;
        case WXK_SPACE: vk = VK_SPACE; break;
        case WXK_F4: vk = VK_F4; break;
        default: break;
        }
        if (!dlg || !vk ||
            !dialogKey(*dlg, handleOfNative(wxWindow::FindFocus()), vk, e.ShiftDown(), e.AltDown()))
            e.Skip();
    });
    d.m_native = frame;
    // The frame and, later, the client area both map to the dialog's handle. The rectangle is in
    // client coordinates, so it starts at 0,0.
    mapNative(frame, d.m_handle);
    d.m_rect = {0, 0, w, h};
    return true;
}

// Controls are made in template order, which becomes the order of m_children and so the tab order.
// Items of an unknown class are skipped and get no handle.
void createControls(DialogWindow& d, const DialogTemplate& t) {
    for (int i = 0; i < t.itemCount; ++i) {
        const DialogItemTemplate& item = t.items[i];
        std::unique_ptr<Window> c = makeControl(item);
        if (!c)
            continue;
        c->m_id = item.id;
        c->m_style = item.style | WS_CHILD;
        c->m_exStyle = item.exStyle;
        c->m_text = item.text ? item.text : "";
        const int x = dialogUnitsX(d, item.x), y = dialogUnitsY(d, item.y);
        c->m_rect = {x, y, x + dialogUnitsX(d, item.cx), y + dialogUnitsY(d, item.cy)};
        c->m_dialog = &d;
        // The handle exists before create() runs, and by then m_children already owns the control,
        // so create can refer to it. ref is kept because c has been moved.
        c->m_handle = addWindow(c.get(), d.m_handle, c->m_rect);
        Window& ref = *c;
        d.m_children.push_back(std::move(c));
        ref.create(d);
        if (ref.m_native)
            mapNative(ref.m_native, ref.m_handle);
    }
}

// Returns the first visible, enabled WS_TABSTOP control in template order, or null when there is
// none.
HWND firstTabStop(const DialogWindow& d) {
    for (const auto& c : d.m_children)
        if ((c->m_style & WS_TABSTOP) && c->visible() && c->enabled())
            return c->m_handle;
    return nullptr;
}

}  // namespace

// Rejects a null template, a call off the user-interface thread, negative sizes or counts, missing
// items for a positive count, and an unknown parent. WS_CHILD without a parent gives a top-level
// dialog.
HWND createDialog(const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param, Show show) {
    if (!tmpl || !userIsUiThread() || tmpl->cx < 0 || tmpl->cy < 0 || tmpl->itemCount < 0 ||
        (tmpl->itemCount > 0 && !tmpl->items))
        return nullptr;
    if (parent && !findWindow(parent))
        return nullptr;
    const bool child = (tmpl->style & WS_CHILD) && parent;
    auto owned = std::make_unique<DialogWindow>();
    DialogWindow& d = *owned;
    d.m_template = tmpl;
    d.m_proc = proc;
    d.m_id = tmpl->id;
    // WS_VISIBLE is dropped so the dialog stays hidden until showDialog sets it again. A point
    // size of zero or less becomes 9.
    d.m_style = tmpl->style & ~WS_VISIBLE;
    d.m_exStyle = tmpl->exStyle;
    d.m_text = tmpl->caption ? tmpl->caption : "";
    d.m_pointSize = tmpl->pointSize > 0 ? tmpl->pointSize : 9;
    d.m_font = dialogFont(d.m_pointSize);
    d.m_owner = child ? nullptr : topLevelOf(parent);
    if (child)
        d.m_dialog = findDialog(parent);
    const int w = dialogUnitsX(d, tmpl->cx), h = dialogUnitsY(d, tmpl->cy);
    // The handle comes before the native window, which needs it. If that step fails, the handle is
    // removed and owned frees the object.
    d.m_handle = addWindow(&d, nullptr, RECT{0, 0, w, h});
    if (!createNative(d, *tmpl, parent, child)) {
        removeWindow(d.m_handle);
        return nullptr;
    }
    d.createSurface(w, h);
    mapNative(d.m_client, d.m_handle);
    const HWND wnd = d.m_handle;
    // wnd is read before ownership moves. Controls are made only after the dialog is adopted.
    adoptDialog(std::move(owned));
    createControls(d, *tmpl);

    HWND focus = firstTabStop(d);
    // A nonzero WM_INITDIALOG result keeps the suggested focus. Zero leaves m_initialFocus unset,
    // since the procedure set the focus itself. The dialog is looked up again because the
    // procedure may have destroyed it.
    if (SendMessageA(wnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && findDialog(wnd))
        findDialog(wnd)->m_initialFocus = focus;
    DialogWindow* after = findDialog(wnd);
    if (!after)
        return nullptr;  // destroyed while it was being set up
    // If EndDialog is called during WM_INITDIALOG it sets m_ended, and that keeps the dialog
    // hidden.
    if (show == Show::AsTemplate && (tmpl->style & WS_VISIBLE) && !after->m_ended)
        showDialog(*after);
    return wnd;
}

// Invalidating the whole client area makes the first showing erase and paint. Focus goes to the
// initial control when it has a native widget, else to the client area.
void showDialog(DialogWindow& d) {
    d.m_style |= WS_VISIBLE;
    InvalidateRect(d.m_handle, nullptr, TRUE);
    d.applyVisible();
    if (d.m_frame)
        d.m_frame->Raise();
    if (Window* f = findWindow(d.m_initialFocus); f && f->m_native)
        f->m_native->SetFocus();
    else if (d.m_client)
        d.m_client->SetFocus();
}

}  // namespace user

using namespace user;

// Modeless creation: the dialog is shown at once only when its template has WS_VISIBLE.
HWND CreateDialogIndirectParamA(HINSTANCE, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                                LPARAM param) {
    return createDialog(tmpl, parent, proc, param, Show::AsTemplate);
}
