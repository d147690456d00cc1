// The dialog window object: its surface, its controls and how its native window follows
// its state; the dialogs that exist now.
#include <wx/frame.h>

#include <algorithm>

#include "Dialog.h"
#include "Painting.h"
#include "gdi/SoftwareDc.h"

namespace user {

namespace {

std::vector<std::unique_ptr<DialogWindow>> g_dialogs;  // user-interface thread only

}  // namespace

void adoptDialog(std::unique_ptr<DialogWindow> dlg) {
    g_dialogs.push_back(std::move(dlg));
}

std::unique_ptr<DialogWindow> releaseDialog(DialogWindow& dlg) {
    auto it =
        std::find_if(g_dialogs.begin(), g_dialogs.end(), [&](auto& p) { return p.get() == &dlg; });
    if (it == g_dialogs.end())
        return nullptr;
    std::unique_ptr<DialogWindow> owned = std::move(*it);
    g_dialogs.erase(it);
    return owned;
}

const std::vector<std::unique_ptr<DialogWindow>>& openDialogs() {
    return g_dialogs;
}

HWND topLevelOf(HWND wnd) {
    Window* w = findWindow(wnd);
    while (w && w->parentDialog())
        w = w->parentDialog();
    return w ? w->m_handle : nullptr;
}

DialogWindow::~DialogWindow() {
    if (m_surfaceDc)
        gdiDestroyDc(m_surfaceDc);
}

void DialogWindow::createSurface(int width, int height) {
    m_surfaceWidth = std::max(width, 1);
    m_surfaceHeight = std::max(height, 1);
    // Until the first paint the window shows the dialog colour, not black.
    m_pixels.assign(size_t(m_surfaceWidth) * size_t(m_surfaceHeight), dialogColour());
    m_surfaceDc = gdiCreateFramebufferDc(m_pixels.data(), m_surfaceWidth, m_surfaceHeight,
                                         m_surfaceWidth * 4);
}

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

int DialogWindow::indexOf(const Window* w) const {
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == w)
            return int(i);
    return -1;
}

std::pair<size_t, size_t> DialogWindow::groupAround(size_t index) const {
    size_t first = index;
    while (first > 0 && !(m_children[first]->m_style & WS_GROUP))
        --first;
    size_t end = index + 1;
    while (end < m_children.size() && !(m_children[end]->m_style & WS_GROUP))
        ++end;
    return {first, end};
}

void DialogWindow::applyText() {
    if (m_frame)
        m_frame->SetTitle(wxString::FromUTF8(m_text));
}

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

}  // namespace user
