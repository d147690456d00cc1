// The owner of the common dialogs.
#include "CommonDialogs.h"

#include "user/ModalWindows.h"

namespace mfc {

HWND commonDialogOwner(const CWnd* parent) {
    if (parent && parent->m_hWnd)
        return parent->m_hWnd;
    return userDefaultOwner();
}

}  // namespace mfc
