// The standard control classes of dialog templates.
#pragma once

#include <memory>

#include "Window.h"
#include "user/ResourceStore.h"

namespace user {

class UpDownView;

// A control object of the template item's class (not created natively yet); NULL for an
// unknown class.
std::unique_ptr<Window> makeControl(const DialogItemTemplate& item);

std::unique_ptr<Window> makeButton(DWORD style);
std::unique_ptr<Window> makeEdit();
std::unique_ptr<Window> makeStatic(int imageId);
std::unique_ptr<Window> makeComboBox();
std::unique_ptr<Window> makeTrackbar();
std::unique_ptr<Window> makeUpDown();

// The up-down control whose buddy is wnd and that steps on arrow keys; NULL when none.
Window* arrowKeyUpDown(DialogWindow& dlg, HWND buddy);
// Steps an up-down control by delta (+1 towards its upper limit), as an arrow click does.
void upDownStep(Window& updown, int delta);
// The drawn arrows of an up-down control; NULL for any other handle.
UpDownView* upDownView(HWND updown);
// A key for a control that the dialog manager left to it (the test seam's path).
void controlKey(Window& control, UINT vk);

// Up (back) or Down (on) in a single-line edit: the caret moves by one character, as Left
// and Right move it; the focus stays.
void editArrowKey(Window& edit, UINT vk);
// The operator types value into an edit: the text is replaced and EN_CHANGE follows.
void typeText(Window& edit, const char* value);

// The operator moves a trackbar to pos: a key for one step, else a drag; what the real
// control sends follows.
void trackbarTo(Window& trackbar, int pos);

// Applies the control font of dlg to a native widget and limits it to its rectangle.
void fitNative(DialogWindow& dlg, Window& w);

}  // namespace user
