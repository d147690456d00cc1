// The handle table and the pending updates (see HandleTable.h).
#include "HandleTable.h"

#include <map>
#include <mutex>

namespace user {

namespace {

struct Entry {
    Window* window;  // dereferenced on the user-interface thread only
    HWND paintTarget;
    RECT bounds;
    PendingUpdate update;  // dialogs only
    bool dirty = false;
};

// Handles count up from here in steps of 4 and are never reused.
constexpr uintptr_t FirstHandle = 0x10010;

std::mutex g_lock;
std::map<uintptr_t, Entry> g_windows;  // guarded by g_lock
uintptr_t g_next = FirstHandle;        // guarded by g_lock
bool g_repaintScheduled = false;       // guarded by g_lock

uintptr_t key(HWND wnd) {
    return reinterpret_cast<uintptr_t>(wnd);
}

}  // namespace

HWND addWindow(Window* w, HWND paintTarget, const RECT& bounds) {
    std::lock_guard lock(g_lock);
    HWND wnd = reinterpret_cast<HWND>(g_next);
    g_next += 4;
    g_windows.emplace(key(wnd), Entry{w, paintTarget ? paintTarget : wnd, bounds, {}});
    return wnd;
}

void removeWindow(HWND wnd) {
    std::lock_guard lock(g_lock);
    g_windows.erase(key(wnd));
}

void setPaintBounds(HWND wnd, const RECT& bounds) {
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(key(wnd));
    if (it != g_windows.end())
        it->second.bounds = bounds;
}

bool isWindowHandle(HWND wnd) {
    std::lock_guard lock(g_lock);
    return wnd && g_windows.count(key(wnd)) != 0;
}

Window* lookupWindow(HWND wnd) {
    if (!wnd)
        return nullptr;
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(key(wnd));
    return it == g_windows.end() ? nullptr : it->second.window;
}

std::vector<HWND> allWindows() {
    std::lock_guard lock(g_lock);
    std::vector<HWND> out;
    for (const auto& [k, e] : g_windows)
        out.push_back(reinterpret_cast<HWND>(k));
    return out;
}

Invalidated invalidate(HWND wnd, const RECT* rect, bool erase) {
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(key(wnd));
    if (!wnd || it == g_windows.end())
        return Invalidated::UnknownWindow;
    const Entry& self = it->second;
    auto target = g_windows.find(key(self.paintTarget));
    if (target == g_windows.end())
        return Invalidated::UnknownWindow;
    const RECT r = clipToWindow(self.bounds, target == it, rect);
    if (isEmptyRect(r))
        return Invalidated::Merged;
    Entry& t = target->second;
    addToRegion(t.update.rects, r);
    t.update.erase = t.update.erase || erase;
    t.dirty = true;
    // Reported once: further invalidations before the repaint only merge.
    const bool first = !g_repaintScheduled;
    g_repaintScheduled = true;
    return first ? Invalidated::MergedFirst : Invalidated::Merged;
}

bool takeUpdate(HWND dlg, PendingUpdate& out) {
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(key(dlg));
    if (it == g_windows.end() || it->second.update.rects.empty())
        return false;
    out = std::move(it->second.update);
    it->second.update = {};
    it->second.dirty = false;
    return true;
}

void validate(HWND dlg, const RECT* rect) {
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(key(dlg));
    if (it == g_windows.end())
        return;
    PendingUpdate& u = it->second.update;
    if (!rect) {
        u = {};
        return;
    }
    subtractFromUpdate(u, *rect);
}

bool hasUpdate(HWND dlg) {
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(key(dlg));
    return it != g_windows.end() && !it->second.update.rects.empty();
}

std::vector<HWND> takeDirtyDialogs() {
    std::lock_guard lock(g_lock);
    g_repaintScheduled = false;
    std::vector<HWND> out;
    for (auto& [k, e] : g_windows)
        if (e.dirty) {
            e.dirty = false;
            out.push_back(reinterpret_cast<HWND>(k));
        }
    return out;
}

}  // namespace user
