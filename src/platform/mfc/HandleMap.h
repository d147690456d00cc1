// The class library's handle maps: the permanent object of each window the library has
// attached, and the temporary wrappers that FromHandle hands out for the others.
// User-interface thread only; nothing here is locked.
#pragma once

#include <cstddef>

#include "kernel/WinTypes.h"

struct DialogTemplate;
class CWnd;
class CMenu;

namespace mfc {

// Makes object the permanent object of wnd. tmpl is the template a dialog was built from
// (NULL for a control). FALSE when either side is already attached or wnd is NULL.
BOOL attachPermanent(CWnd* object, HWND wnd, const DialogTemplate* tmpl);
// Removes object's entry and clears its m_hWnd.
void detachPermanent(CWnd* object);
CWnd* findPermanent(HWND wnd);
// The template of a dialog attached by the library, NULL when unknown.
const DialogTemplate* dialogTemplate(HWND dlg);
// A window is going away: detaches its object, the objects of its controls and any whose
// window no longer exists.
void windowGone(HWND wnd);

// Temporary wrappers: one per handle, owned by the library.
CWnd* temporaryWindow(HWND wnd);
CMenu* temporaryMenu(HMENU menu);
// Temporaries made while a message is being handled are freed when the outermost handling
// returns; those made outside any message live until releaseTemporaries.
class MessageScope {
public:
    MessageScope();
    ~MessageScope();
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;
};
void releaseTemporaries();
size_t temporaryCount();

}  // namespace mfc
