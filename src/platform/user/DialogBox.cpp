// Modal dialogs: the owner disabled while the dialog runs its modal loop, EndDialog, and the
// owner that windows opened without one get.
#include <wx/frame.h>

#include <gtk/gtk.h>

#include "ToolkitSetup.h"
#include "Dialog.h"
#include "user/ModalWindows.h"
#include "user/ModalLoop.h"
#include "user/Hooks.h"

namespace user {

namespace {

std::vector<HWND> g_modal;  // innermost last
ModalDialogHook g_modalHook;

}  // namespace

void endLoopIfEnded(HWND wnd) {
    DialogWindow* d = findDialog(wnd);
    if (d && d->m_ended && d->m_loop && d->m_loop->innermost())
        d->m_loop->end();
}

const std::vector<HWND>& modalDialogs() {
    return g_modal;
}

}  // namespace user

using namespace user;

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const DialogTemplate* tmpl, HWND parent, DLGPROC proc,
                                LPARAM param) {
    ModalFocus keep(parent);
    HWND wnd = createDialog(tmpl, parent, proc, param, Show::Never);
    DialogWindow* d = findDialog(wnd);
    if (!d)
        return -1;
    HWND owner = d->m_owner;
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (!d->m_ended) {
        if (disableOwner)
            EnableWindow(owner, FALSE);
        if (d->m_frame)
            gtk_window_set_modal(GTK_WINDOW(d->m_frame->GetHandle()), TRUE);
        g_modal.push_back(wnd);
        showDialog(*d);
        if (g_modalHook) {
            ModalDialogHook hook = g_modalHook;  // a copy: the hook may replace itself
            hook(wnd);
        }
        d = findDialog(wnd);
        if (d && !d->m_ended) {
            ModalLoop loop;
            d->m_loop = &loop;
            loop.run();
            if ((d = findDialog(wnd)))
                d->m_loop = nullptr;
        }
        std::erase(g_modal, wnd);
        // The owner is enabled again before the dialog goes, so that it gets the activation.
        if (disableOwner)
            EnableWindow(owner, TRUE);
        // An outer modal dialog ended while this one ran: its loop ends now.
        if (!g_modal.empty())
            endLoopIfEnded(g_modal.back());
    }
    INT_PTR result = d ? d->m_result : IDCANCEL;
    if (d)
        DestroyWindow(wnd);
    collectDestroyed();
    return result;
}

BOOL EndDialog(HWND dlg, INT_PTR result) {
    DialogWindow* d = findDialog(dlg);
    if (!d)
        return FALSE;
    d->m_ended = true;
    d->m_result = result;
    if (d->m_loop) {
        if (d->m_frame)
            d->m_frame->Hide();
        endLoopIfEnded(dlg);
    }
    return TRUE;
}

void userSetModalDialogHook(ModalDialogHook hook) {
    g_modalHook = std::move(hook);
}

HWND userDefaultOwner() {
    if (!g_modal.empty())
        return g_modal.back();
    for (const auto& d : openDialogs())
        if (!d->parentDialog() && !d->m_owner && d->visible())
            return d->m_handle;
    return nullptr;
}
