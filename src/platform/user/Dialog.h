// A dialog: a top-level toolkit window (or a child area for a child dialog) whose client area
// shows a persistent software surface, with its controls in template order.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <wx/font.h>

#include "ClientArea.h"
#include "Window.h"
#include "user/ResourceStore.h"

class wxFrame;
class ModalLoop;

namespace user {

class DialogWindow : public Window {
public:
    DialogWindow() : Window(Kind::Dialog, "#32770") {}
    ~DialogWindow() override;

    LRESULT handleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT defWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void destroy() override;
    DialogWindow* asDialog() override { return this; }
    DialogWindow* shownBy() override { return this; }
    HWND owner() const override { return m_owner; }
    void takeFocus() override;
    // The dialog manager's default handling (DefDlgProcA).
    LRESULT defaultMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void applyRect() override {}
    void applyText() override;
    void applyVisible() override;
    void applyEnabled() override;
    bool hitOpaque() const override { return true; }

    // The surface's pixels (0x00RRGGBB) and its context; sized to the client area.
    void createSurface(int width, int height);
    Window* childById(int id) const;
    Window* childByHandle(HWND wnd) const;
    int indexOf(const Window* w) const;
    // The group of the control at index (a valid one), [first, end): from the last control
    // with WS_GROUP at or before it to the next control with WS_GROUP.
    std::pair<size_t, size_t> groupAround(size_t index) const;

    const DialogTemplate* m_template = nullptr;
    DLGPROC m_proc = nullptr;
    HWND m_owner = nullptr;
    int m_pointSize = 9;
    wxFont m_font;
    wxFrame* m_frame = nullptr;      // top-level dialogs; NULL for a child dialog
    ClientArea* m_client = nullptr;  // the client area, parent of the native controls
    std::vector<std::unique_ptr<Window>> m_children;  // template order = tab and Z order

    std::vector<uint32_t> m_pixels;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    HDC m_surfaceDc = nullptr;  // owned: gdiDestroyDc in the destructor

    // Between BeginPaint and EndPaint: the painted area, for the copy to the screen.
    // Paints in progress: a handler may pass WM_PAINT on to the default handling while its
    // own paint context is open, so paints nest; the outermost one shows the result.
    int m_paintDepth = 0;
    std::vector<RECT> m_paintRects;  // everything the paints in progress cover

    bool m_destroying = false;  // its controls go with its native window
    bool m_ended = false;
    INT_PTR m_result = 0;
    ModalLoop* m_loop = nullptr;  // the modal loop running for this dialog
    HWND m_initialFocus = nullptr;

    HMENU m_systemMenu = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
};

// The dialogs that exist now, in creation order; a new dialog is adopted, a destroyed one
// released to be freed later.
void adoptDialog(std::unique_ptr<DialogWindow> dlg);
std::unique_ptr<DialogWindow> releaseDialog(DialogWindow& dlg);
const std::vector<std::unique_ptr<DialogWindow>>& openDialogs();
// The template font of pointSize points, as the installed Japanese UI font.
wxFont dialogFont(int pointSize);

// Creates a dialog, its controls and sends WM_INITDIALOG; shown when the template says so
// (or showAlways). NULL on failure.
enum class Show { AsTemplate, Never };
HWND createDialog(const DialogTemplate* tmpl, HWND parent, DLGPROC proc, LPARAM param, Show show);
// Shows dlg for the first time: everything invalid with erase, focus to its initial control.
void showDialog(DialogWindow& dlg);
// The top-level window that wnd is in (wnd itself for a top-level one); NULL for none.
HWND topLevelOf(HWND wnd);
// The active modal dialogs, innermost last.
const std::vector<HWND>& modalDialogs();
// An ended modal dialog's loop returns now when it is the innermost loop; otherwise its
// turn comes when the loops inside it have returned.
void endLoopIfEnded(HWND dlg);
// WM_SETICON: sets the window manager's icon of the size, returns the previous icon.
HICON setDialogIcon(DialogWindow& dlg, WPARAM which, HICON icon);

}  // namespace user
