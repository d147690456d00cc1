// The map between toolkit windows and handles (see NativeWindow.h).
#include "NativeWindow.h"

#include <wx/window.h>

#include <unordered_map>

#include "Window.h"

namespace user {

namespace {
std::unordered_map<const wxWindow*, HWND> g_natives;  // user-interface thread only
}

// Walks up the parent chain, so a toolkit child inside a mapped window yields that window's
// handle; nullptr when no ancestor is mapped.
HWND handleOfNative(const wxWindow* native) {
    for (const wxWindow* w = native; w; w = w->GetParent()) {
        auto it = g_natives.find(w);
        if (it != g_natives.end())
            return it->second;
    }
    return nullptr;
}

void mapNative(wxWindow* native, HWND wnd) {
    // Mapping the same native again replaces its handle.
    g_natives[native] = wnd;
}
void unmapNative(wxWindow* native) {
    g_natives.erase(native);
}

}  // namespace user

using namespace user;

wxWindow* userNativeWindow(HWND wnd) {
    Window* w = findWindow(wnd);
    return w ? w->m_native : nullptr;
}
