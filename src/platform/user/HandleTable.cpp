// The handle table and the pending updates (see Registry.h).
#include "HandleTable.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "Painting.h"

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
uintptr_t g_next = FirstHandle;          // guarded by g_lock
bool g_repaintScheduled = false;       // guarded by g_lock

uintptr_t key(HWND wnd) { return reinterpret_cast<uintptr_t>(wnd); }

bool empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool contains(const RECT& outer, const RECT& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

void addRect(std::vector<RECT>& rects, const RECT& r) {
    if (empty(r))
        return;
    for (const RECT& e : rects)
        if (contains(e, r))
            return;
    std::erase_if(rects, [&](const RECT& e) { return contains(r, e); });
    rects.push_back(r);
    // A long list costs more to clip against than the extra pixels of its bounding box.
    if (rects.size() > 16) {
        RECT box = rects[0];
        for (const RECT& e : rects)
            box = {std::min(box.left, e.left), std::min(box.top, e.top),
                   std::max(box.right, e.right), std::max(box.bottom, e.bottom)};
        rects.assign(1, box);
    }
}

// The parts of r outside cut (up to four rectangles).
void subtract(const RECT& r, const RECT& cut, std::vector<RECT>& out) {
    RECT i{std::max(r.left, cut.left), std::max(r.top, cut.top), std::min(r.right, cut.right),
           std::min(r.bottom, cut.bottom)};
    if (empty(i)) {
        out.push_back(r);
        return;
    }
    if (r.top < i.top)
        out.push_back({r.left, r.top, r.right, i.top});
    if (i.bottom < r.bottom)
        out.push_back({r.left, i.bottom, r.right, r.bottom});
    if (r.left < i.left)
        out.push_back({r.left, i.top, i.left, i.bottom});
    if (i.right < r.right)
        out.push_back({i.right, i.top, r.right, i.bottom});
}

}  // namespace

HWND registerWindow(Window* w, HWND paintTarget, const RECT& bounds) {
    std::lock_guard lock(g_lock);
    HWND wnd = reinterpret_cast<HWND>(g_next);
    g_next += 4;
    g_windows.emplace(key(wnd), Entry{w, paintTarget ? paintTarget : wnd, bounds, {}});
    return wnd;
}

void unregisterWindow(HWND wnd) {
    std::lock_guard lock(g_lock);
    g_windows.erase(key(wnd));
}

void setPaintBounds(HWND wnd, const RECT& bounds) {
    std::lock_guard lock(g_lock);
    auto it = g_windows.find(key(wnd));
    if (it != g_windows.end())
        it->second.bounds = bounds;
}

bool isRegistered(HWND wnd) {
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

bool invalidate(HWND wnd, const RECT* rect, bool erase) {
    bool wake = false;
    {
        std::lock_guard lock(g_lock);
        auto it = g_windows.find(key(wnd));
        if (!wnd || it == g_windows.end())
            return false;
        const Entry& self = it->second;
        auto target = g_windows.find(key(self.paintTarget));
        if (target == g_windows.end())
            return false;
        // bounds is the window in its dialog; a dialog's own bounds are its client area.
        const RECT& b = self.bounds;
        RECT r = target == it ? RECT{0, 0, b.right - b.left, b.bottom - b.top} : b;
        if (rect) {
            RECT given = *rect;
            if (target != it)
                given = {given.left + b.left, given.top + b.top, given.right + b.left,
                         given.bottom + b.top};
            r = {std::max(r.left, given.left), std::max(r.top, given.top),
                 std::min(r.right, given.right), std::min(r.bottom, given.bottom)};
        }
        Entry& t = target->second;
        if (!empty(r)) {
            addRect(t.update.rects, r);
            t.update.erase = t.update.erase || erase;
            t.dirty = true;
            wake = !g_repaintScheduled;
            g_repaintScheduled = true;
        }
    }
    // Woken once: further invalidations before the repaint only merge.
    if (wake)
        scheduleRepaint();
    return true;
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
    std::vector<RECT> left;
    for (const RECT& r : u.rects)
        subtract(r, *rect, left);
    u.rects = std::move(left);
    if (u.rects.empty())
        u.erase = false;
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
