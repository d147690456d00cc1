// What the common dialogs share: the window they are owned by.
#pragma once

#include "mfc/Afx.h"

namespace mfc {

// The parent's window, or the window a dialog without parent is owned by (the active modal
// dialog, else the main window); NULL when there is none.
HWND commonDialogOwner(const CWnd* parent);

}  // namespace mfc
