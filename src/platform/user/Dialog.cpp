// Dialogs from templates: creation, the modal loop, destruction and the dialog manager's
// default handling.
#include "Dialog.h"

#include <wx/evtloop.h>
#include <wx/frame.h>

#include <gtk/gtk.h>

#include <algorithm>

#include "App.h"
#include "ClientArea.h"
#include "Controls.h"
#include "Input.h"
#include "NativeWindow.h"
#include "Painting.h"
#include "HandleTable.h"
#include "gdi/SoftwareDc.h"
#include "kernel/WinKernel.h"
#include "user/UserDriver.h"

namespace user {

namespace {

// Owns every dialog, top-level or child, from creation until destroyWindow moves it to
// g_destroyed.
std::vector<std::unique_ptr<DialogWindow>> g_dialogs;  // user-interface thread only
// Holds objects removed while a handler further up the call stack may still use them. They are
// freed only at depth 0.
std::vector<std::unique_ptr<Window>> g_destroyed;      // freed when no handler runs
// Handles of running modal dialogs. userDefaultOwner and the exit of nested loops use the last
// one.
std::vector<HWND> g_modal;                             // innermost last
// Called once after each modal dialog is shown and before its loop starts.
ModalDialogHook g_modalHook;
// The depth that collectDestroyed checks; sendDepth hands it out by reference.
int g_depth = 0;

// For example, 9 points give a 12-pixel height and 12 points give 16.
wxFont dialogFont(int pointSize) {
    // The templates' Japanese UI fonts; the pixel height that 96 dots per inch give.
    wxFont font(wxFontInfo(wxSize(0, MulDiv(pointSize, 4, 3))).FaceName("IPAGothic"));
    return font;
}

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

// A dialog parent hosts the child inside its client area; any other parent hosts it inside its own
// native widget.
bool createNative(DialogWindow& d, const DialogTemplate& t, HWND parent, bool child) {
    const int w = dialogUnitsX(d, t.cx), h = dialogUnitsY(d, t.cy);
    int x = dialogUnitsX(d, t.x), y = dialogUnitsY(d, t.y);
    if (child) {
        Window* p = findWindow(parent);
        auto* pd = p && p->kind() == Kind::Dialog ? static_cast<DialogWindow*>(p) : nullptr;
        wxWindow* host = pd ? static_cast<wxWindow*>(pd->m_client) : userNativeWindow(parent);
        if (!host)
            return false;
        d.m_client = new ClientArea(host, d.m_handle, wxPoint(x, y), wxSize(w, h));
        d.m_rect = {x, y, x + w, y + h};
        d.m_native = d.m_client;
        return true;
    }
    DialogWindow* owner = findDialog(d.m_owner);
    wxWindow* ownerFrame = owner ? userNativeWindow(owner->m_handle) : nullptr;
    wxPoint origin(0, 0);
    wxSize area = wxGetDisplaySize();
    if (owner && owner->m_client)
        origin = owner->m_client->GetScreenPosition();
    // Centring over an owner: with the owner's frame at 100,100 sized 600 by 400, its client area
    // at 104,130, and w 400 by h 300, x is 96 and y is 20. The frame then lands at 200,150.
    if ((t.style & DS_CENTER) || !owner) {
        wxRect around = owner && ownerFrame ? ownerFrame->GetScreenRect() : wxRect(wxPoint(0, 0), area);
        x = around.x + (around.width - w) / 2 - origin.x;
        y = around.y + (around.height - h) / 2 - origin.y;
    }
    auto* frame = new wxFrame(ownerFrame, wxID_ANY, wxString::FromUTF8(t.caption ? t.caption : ""),
                              wxPoint(origin.x + std::max(x, 0), origin.y + std::max(y, 0)),
                              wxDefaultSize, frameStyle(t.style, t.exStyle, ownerFrame != nullptr));
    d.m_frame = frame;
    d.m_client = new ClientArea(frame, d.m_handle, wxPoint(0, 0), wxSize(w, h));
    frame->SetClientSize(w, h);
    // Not resizable: the client area is the template's size.
    frame->SetMinClientSize(wxSize(w, h));
    frame->SetMaxClientSize(wxSize(w, h));
    // The veto stops the toolkit from destroying the frame itself, and the close goes through
    // WM_SYSCOMMAND instead. IsWindow guards against a handle that is already gone.
    frame->Bind(wxEVT_CLOSE_WINDOW, [wnd = d.m_handle](wxCloseEvent& e) {
        // The close box is the system menu's Close.
        if (e.CanVeto())
            e.Veto();
        if (IsWindow(wnd))
            SendMessageA(wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    });
    // Return, Escape, Tab, Up, Down and Space go to dialogKey with the focused control's handle.
    // Other keys, and ones dialogKey declines, are skipped on to the focused widget.
    frame->Bind(wxEVT_CHAR_HOOK, [wnd = d.m_handle](wxKeyEvent& e) {
        DialogWindow* dlg = findDialog(wnd);
        UINT vk = 0;
        switch (e.GetKeyCode()) {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: vk = VK_RETURN; break;
        case WXK_ESCAPE: vk = VK_ESCAPE; break;
        case WXK_TAB: vk = VK_TAB; break;
        case WXK_UP: vk = VK_UP; break;
        case WXK_DOWN: vk = VK_DOWN; break;
        case WXK_SPACE: vk = VK_SPACE; break;
        default: break;
        }
        if (!dlg || !vk || !dialogKey(*dlg, handleOfNative(wxWindow::FindFocus()), vk, e.ShiftDown(), e.AltDown()))
            e.Skip();
    });
    d.m_native = frame;
    mapNative(frame, d.m_handle);
    d.m_rect = {0, 0, w, h};
    return true;
}

// Template order becomes the order of m_children and so the tab order. Unknown classes are skipped
// without a handle.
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
        // The handle is assigned, and m_children owns the control, before create() runs. ref
        // survives the move of c.
        c->m_handle = addWindow(c.get(), d.m_handle, c->m_rect);
        Window& ref = *c;
        d.m_children.push_back(std::move(c));
        ref.create(d);
        if (ref.m_native)
            mapNative(ref.m_native, ref.m_handle);
    }
}

// Returns the first visible, enabled WS_TABSTOP child, or null.
HWND firstTabStop(const DialogWindow& d) {
    for (const auto& c : d.m_children)
        if ((c->m_style & WS_TABSTOP) && c->visible() && c->enabled())
            return c->m_handle;
    return nullptr;
}

// Only the active loop can be asked to exit. An ended dialog whose loop lies further out waits
// until the inner modal loop returns, and DialogBoxIndirectParamA then calls this for the next
// dialog on g_modal.
void exitLoopIfEnded(HWND wnd) {
    DialogWindow* d = findDialog(wnd);
    if (d && d->m_ended && d->m_loop && wxEventLoopBase::GetActive() == d->m_loop)
        d->m_loop->ScheduleExit();
}

}  // namespace

int& sendDepth() { return g_depth; }

// Follows parent dialogs to the outermost one. A window with no parent dialog is its own top
// level, and an unknown handle gives null.
HWND topLevelOf(HWND wnd) {
    Window* w = findWindow(wnd);
    while (w && w->dialog())
        w = w->dialog();
    return w ? w->m_handle : nullptr;
}

// Only at depth 0 can no running handler still hold one of these objects.
void collectDestroyed() {
    if (g_depth == 0)
        g_destroyed.clear();
}

// The average character width is taken as 7 pixels at 9 points and scaled with point size, and a
// horizontal unit is a quarter of it. At 9 points, 4 units give 7 pixels; at 12 points, 36 units
// give 84.
int dialogUnitsX(const DialogWindow& dlg, int du) { return MulDiv(du, 7 * dlg.m_pointSize, 4 * 9); }
// Vertical units are an eighth of a 12-pixel height at 9 points, so at 9 points 8 units give 12
// pixels.
int dialogUnitsY(const DialogWindow& dlg, int du) { return MulDiv(du, 12 * dlg.m_pointSize, 8 * 9); }

// The surface DC is freed here; m_pixels, which it draws into, goes with the object.
DialogWindow::~DialogWindow() {
    if (m_surfaceDc)
        gdiDestroyDc(m_surfaceDc);
}

// Each side is at least 1 pixel, so a zero-size template still gets a surface. Rows are 4 bytes
// per pixel with no padding. The DC draws into m_pixels, so the vector must not be resized while
// the DC exists.
void DialogWindow::createSurface(int width, int height) {
    m_surfaceWidth = std::max(width, 1);
    m_surfaceHeight = std::max(height, 1);
    // Until the first paint the window shows the dialog colour, not black.
    m_pixels.assign(size_t(m_surfaceWidth) * size_t(m_surfaceHeight), dialogColour());
    m_surfaceDc = gdiCreateFramebufferDc(m_pixels.data(), m_surfaceWidth, m_surfaceHeight, m_surfaceWidth * 4);
}

// Returns the first match in template order, so with duplicate ids the earlier control wins; null
// when none matches.
Window* DialogWindow::childById(int id) const {
    for (const auto& c : m_children)
        if (c->m_id == id)
            return c.get();
    return nullptr;
}

Window* DialogWindow::childByHandle(HWND wnd) const {
    for (const auto& c : m_children)
        if (c->m_handle == wnd)
            return c.get();
    return nullptr;
}

// Returns -1 when w is not a child.
int DialogWindow::indexOf(const Window* w) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == w)
            return int(i);
    return -1;
}

// Only a framed, top-level dialog shows a title.
void DialogWindow::applyText() {
    if (m_frame)
        m_frame->SetTitle(wxString::FromUTF8(m_text));
}

// A top-level dialog shows or hides its frame, and a child dialog its client area.
void DialogWindow::applyVisible() {
    if (m_frame)
        m_frame->Show(visible());
    else if (m_client)
        m_client->Show(visible());
}

void DialogWindow::applyEnabled() {
    // A disabled top-level window keeps its look; the modal dialog's grab keeps input away.
    if (!m_frame && m_client)
        m_client->Enable(enabled());
}

// A dialog procedure replaces the default handling entirely, and its result is passed on. With no
// procedure, defaultMessage answers.
LRESULT DialogWindow::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    return m_proc ? m_proc(m_handle, msg, wParam, lParam) : defaultMessage(msg, wParam, lParam);
}

LRESULT DialogWindow::defaultMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
    case WM_ICONERASEBKGND:
        eraseDialog(*this, reinterpret_cast<HDC>(wParam));
        return TRUE;
    // BeginPaint and EndPaint validate the update region, so no further paint is requested for it.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(m_handle, &ps);
        EndPaint(m_handle, &ps);
        return 0;
    }
    case WM_CLOSE: {
        // The close box and Close give IDCANCEL, unless a disabled Cancel button forbids it.
        Window* cancel = childById(IDCANCEL);
        if (!cancel || cancel->enabled())
            SendMessageA(m_handle, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(cancel ? cancel->m_handle : nullptr));
        return 0;
    }
    // These return 0 and get no further default handling.
    case WM_INITDIALOG:
    case WM_COMMAND:
    case WM_QUERYDRAGICON:
        return 0;
    // All other messages fall to the plain window defaults.
    default:
        return Window::handleMessage(msg, wParam, lParam);
    }
}

// Rejects bad templates, calls off the user-interface thread and unknown parents. WS_VISIBLE is
// held back until showDialog, and the point size defaults to 9.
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
    d.m_style = tmpl->style & ~WS_VISIBLE;
    d.m_exStyle = tmpl->exStyle;
    d.m_text = tmpl->caption ? tmpl->caption : "";
    d.m_pointSize = tmpl->pointSize > 0 ? tmpl->pointSize : 9;
    d.m_font = dialogFont(d.m_pointSize);
    d.m_owner = child ? nullptr : topLevelOf(parent);
    if (child)
        d.m_dialog = findDialog(parent);
    const int w = dialogUnitsX(d, tmpl->cx), h = dialogUnitsY(d, tmpl->cy);
    // The handle exists before the native window, which needs it. If that step fails, the handle
    // is removed and owned frees the object.
    d.m_handle = addWindow(&d, nullptr, RECT{0, 0, w, h});
    if (!createNative(d, *tmpl, parent, child)) {
        removeWindow(d.m_handle);
        return nullptr;
    }
    d.createSurface(w, h);
    mapNative(d.m_client, d.m_handle);
    const HWND wnd = d.m_handle;
    // From here g_dialogs owns the dialog; wnd was read before the move.
    g_dialogs.push_back(std::move(owned));
    createControls(d, *tmpl);

    HWND focus = firstTabStop(d);
    // A nonzero result keeps the suggested focus, and zero means the procedure set focus itself.
    // The lookups repeat because the procedure may destroy the dialog.
    if (SendMessageA(wnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(focus), param) && findDialog(wnd))
        findDialog(wnd)->m_initialFocus = focus;
    DialogWindow* after = findDialog(wnd);
    if (!after)
        return nullptr;  // destroyed while it was being set up
    // An EndDialog call made during WM_INITDIALOG keeps the dialog hidden.
    if (show == Show::AsTemplate && (tmpl->style & WS_VISIBLE) && !after->m_ended)
        showDialog(*after);
    return wnd;
}

// Invalidating the whole client area makes the first showing erase and paint. Focus goes to the
// initial control if it has a widget, else to the client area.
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

const std::vector<HWND>& modalDialogs() { return g_modal; }

// Destroys in this order: dialogs w owns, the end of its modal loop, WM_DESTROY to w, its
// children, WM_NCDESTROY, then removal of the handle and native mappings. Objects move to
// g_destroyed instead of being deleted.
void destroyWindow(Window& w) {
    const HWND wnd = w.m_handle;
    if (w.kind() == Kind::Dialog) {
        // Owned windows go first.
        for (HWND other : allWindows())
            if (DialogWindow* o = findDialog(other); o && o != &w && o->m_owner == wnd)
                destroyWindow(*o);
        auto& d = static_cast<DialogWindow&>(w);
        // Ending a running modal loop lets DialogBoxIndirectParamA return. m_result keeps whatever
        // value it already had.
        if (d.m_loop && !d.m_ended) {
            d.m_ended = true;
            exitLoopIfEnded(wnd);
        }
    }
    // The window itself hears of it before its children.
    SendMessageA(wnd, WM_DESTROY, 0, 0);
    if (w.kind() == Kind::Dialog) {
        auto& d = static_cast<DialogWindow&>(w);
        // With m_destroying set, children neither destroy their own widgets nor leave m_children,
        // so this iteration stays valid. isWindowHandle skips children that are already destroyed.
        d.m_destroying = true;
        for (auto& c : d.m_children)
            if (isWindowHandle(c->m_handle))
                destroyWindow(*c);
    }
    SendMessageA(wnd, WM_NCDESTROY, 0, 0);
    removeWindow(wnd);
    if (w.m_native)
        unmapNative(w.m_native);
    if (w.kind() == Kind::Dialog) {
        auto& d = static_cast<DialogWindow&>(w);
        unmapNative(d.m_client);
        forgetSystemMenu(d);
        // A frame takes the client area and the controls with it. A child dialog's client area is
        // destroyed here unless its parent dialog is going, which takes it along.
        if (d.m_frame) {
            d.m_frame->Hide();
            d.m_frame->Destroy();
        } else if (d.m_client && !(d.m_dialog && d.m_dialog->m_destroying)) {
            d.m_client->Destroy();
        }
        auto it = std::find_if(g_dialogs.begin(), g_dialogs.end(), [&](auto& p) { return p.get() == &d; });
        if (it != g_dialogs.end()) {
            g_destroyed.push_back(std::move(*it));
            g_dialogs.erase(it);
        }
        return;
    }
    // A control: its native widget goes now unless its dialog is going (the toolkit then
    // destroys it with the dialog).
    DialogWindow* d = w.dialog();
    if (d && !d->m_destroying) {
        if (w.m_native)
            w.m_native->Destroy();
        // The rectangle where the control stood is invalidated so the dialog repaints there.
        InvalidateRect(d->m_handle, &w.m_rect, TRUE);
        auto it = std::find_if(d->m_children.begin(), d->m_children.end(), [&](auto& p) { return p.get() == &w; });
        if (it != d->m_children.end()) {
            g_destroyed.push_back(std::move(*it));
            d->m_children.erase(it);
        }
    }
}

}  // namespace user

using namespace user;

// Each edge is converted separately with the dialog's point size. A null rect or an unknown handle
// gives FALSE.
BOOL MapDialogRect(HWND dlg, LPRECT rect) {
    DialogWindow* d = findDialog(dlg);
    if (!d || !rect)
        return FALSE;
    *rect = {dialogUnitsX(*d, rect->left), dialogUnitsY(*d, rect->top), dialogUnitsX(*d, rect->right),
             dialogUnitsY(*d, rect->bottom)};
    return TRUE;
}

HWND CreateDialogIndirectParamA(HINSTANCE, const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    return createDialog(tmpl, parent, proc, param, Show::AsTemplate);
}

// Show::Never lets the owner be disabled and the frame made modal before the dialog appears. The
// call returns -1 when creation fails.
INT_PTR DialogBoxIndirectParamA(HINSTANCE, const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param) {
    ModalFocus keep(parent);
    HWND wnd = createDialog(tmpl, parent, proc, param, Show::Never);
    DialogWindow* d = findDialog(wnd);
    if (!d)
        return -1;
    HWND owner = d->m_owner;
    // The owner is disabled only if it was enabled, and re-enabled only then, so an owner that was
    // already disabled stays so.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (!d->m_ended) {
        if (disableOwner)
            EnableWindow(owner, FALSE);
        if (d->m_frame)
            gtk_window_set_modal(GTK_WINDOW(d->m_frame->GetHandle()), TRUE);
        // The dialog goes on g_modal before showing, so userDefaultOwner sees it at once.
        g_modal.push_back(wnd);
        showDialog(*d);
        if (g_modalHook) {
            ModalDialogHook hook = g_modalHook;  // a copy: the hook may replace itself
            hook(wnd);
        }
        // The dialog is looked up again because the hook may have ended or destroyed it.
        d = findDialog(wnd);
        if (d && !d->m_ended) {
            // The loop lives in this stack frame. m_loop lets EndDialog and destruction exit it,
            // and it is cleared before the loop goes out of scope.
            wxGUIEventLoop loop;
            d->m_loop = &loop;
            loop.Run();
            if ((d = findDialog(wnd)))
                d->m_loop = nullptr;
        }
        std::erase(g_modal, wnd);
        // The owner is enabled again before the dialog goes, so that it gets the activation.
        if (disableOwner)
            EnableWindow(owner, TRUE);
        // An outer modal dialog ended while this one ran: its loop ends now.
        if (!g_modal.empty())
            exitLoopIfEnded(g_modal.back());
    }
    // A dialog destroyed during its loop gives IDCANCEL. One ended during WM_INITDIALOG skips the
    // loop and returns its m_result.
    INT_PTR result = d ? d->m_result : IDCANCEL;
    if (d)
        DestroyWindow(wnd);
    collectDestroyed();
    return result;
}

// Records the result without destroying the dialog. Inside a modal loop the frame is hidden and
// the loop asked to exit. Before the loop starts, m_ended makes DialogBoxIndirectParamA skip the
// loop.
BOOL EndDialog(HWND dlg, INT_PTR result) {
    DialogWindow* d = findDialog(dlg);
    if (!d)
        return FALSE;
    d->m_ended = true;
    d->m_result = result;
    if (d->m_loop) {
        if (d->m_frame)
            d->m_frame->Hide();
        exitLoopIfEnded(dlg);
    }
    return TRUE;
}

LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    DialogWindow* d = findDialog(dlg);
    return d ? d->defaultMessage(msg, wParam, lParam) : 0;
}

void userSetModalDialogHook(ModalDialogHook hook) { g_modalHook = std::move(hook); }

// For a top-level dialog this is its frame; for a control or child dialog, its own widget.
wxWindow* userNativeWindow(HWND wnd) {
    Window* w = findWindow(wnd);
    return w ? w->m_native : nullptr;
}

// Returns the innermost modal dialog, else the first visible, unowned top-level dialog in creation
// order, else null.
HWND userDefaultOwner() {
    if (!g_modal.empty())
        return g_modal.back();
    for (const auto& d : g_dialogs)
        if (!d->dialog() && !d->m_owner && d->visible())
            return d->m_handle;
    return nullptr;
}
