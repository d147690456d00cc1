#include "HandleMap.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mfc/Afx.h"

namespace {

struct Permanent {
    CWnd* object;
    HWND parent;  // at attach time, so a dialog's controls can be found as it goes
    const DialogTemplate* tmpl;
};

// A temporary forgets its handle first, so that ~CWnd neither looks at the maps nor
// destroys a window it does not own.
struct TemporaryDeleter {
    void operator()(CWnd* w) const {
        w->m_hWnd = nullptr;
        delete w;
    }
    void operator()(CMenu* m) const {
        m->m_hMenu = nullptr;
        delete m;
    }
};

enum Generation { OutsideMessages = 0, InsideMessages = 1 };

struct Maps {
    std::unordered_map<HWND, Permanent> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd, TemporaryDeleter>> windows[2];
    std::unordered_map<HMENU, std::unique_ptr<CMenu, TemporaryDeleter>> menus[2];
    int depth = 0;  // nesting of message handling
};

// Never destroyed: window objects with static storage may detach themselves at exit,
// after any static of this file would be gone.
Maps& maps() {
    static Maps* m = new Maps;
    return *m;
}

// A wrapper of the control class that matches the window's class, so that the usual
// static_cast<CComboBox*>(GetDlgItem(id)) names an object of that type.
CWnd* newWrapper(HWND wnd) {
    char cls[32] = {};
    ::GetClassNameA(wnd, cls, sizeof cls);
    if (std::strcmp(cls, WC_BUTTONA) == 0)
        return new CButton;
    if (std::strcmp(cls, WC_EDITA) == 0)
        return new CEdit;
    if (std::strcmp(cls, WC_STATICA) == 0)
        return new CStatic;
    if (std::strcmp(cls, WC_COMBOBOXA) == 0)
        return new CComboBox;
    if (std::strcmp(cls, UPDOWN_CLASSA) == 0)
        return new CSpinButtonCtrl;
    if (std::strcmp(cls, TRACKBAR_CLASSA) == 0)
        return new CSliderCtrl;
    return new CWnd;
}

Generation currentGeneration() {
    return maps().depth > 0 ? InsideMessages : OutsideMessages;
}

template <typename Map, typename Handle>
auto findTemporary(Map (&generations)[2], Handle h)
    -> decltype(generations[0].begin()->second.get()) {
    for (auto& g : generations) {
        auto it = g.find(h);
        if (it != g.end())
            return it->second.get();
    }
    return nullptr;
}

void freeGeneration(Generation g) {
    // Moved out first: a destructor that ran code asking for temporaries must not see the
    // map half-cleared.
    auto windows = std::move(maps().windows[g]);
    auto menus = std::move(maps().menus[g]);
    maps().windows[g].clear();
    maps().menus[g].clear();
}

}  // namespace

namespace mfc {

BOOL attachPermanent(CWnd* object, HWND wnd, const DialogTemplate* tmpl) {
    if (object == nullptr || wnd == nullptr || object->m_hWnd != nullptr)
        return FALSE;
    if (!maps().permanent.emplace(wnd, Permanent{object, ::GetParent(wnd), tmpl}).second)
        return FALSE;
    object->m_hWnd = wnd;
    return TRUE;
}

void detachPermanent(CWnd* object) {
    auto it = maps().permanent.find(object->m_hWnd);
    if (it != maps().permanent.end() && it->second.object == object)
        maps().permanent.erase(it);
    object->m_hWnd = nullptr;
}

CWnd* findPermanent(HWND wnd) {
    auto it = maps().permanent.find(wnd);
    return it != maps().permanent.end() ? it->second.object : nullptr;
}

const DialogTemplate* dialogTemplate(HWND dlg) {
    auto it = maps().permanent.find(dlg);
    return it != maps().permanent.end() ? it->second.tmpl : nullptr;
}

void windowGone(HWND wnd) {
    std::vector<CWnd*> gone;
    for (const auto& [handle, entry] : maps().permanent) {
        if (handle == wnd || entry.parent == wnd || !::IsWindow(handle))
            gone.push_back(entry.object);
    }
    for (CWnd* object : gone)
        detachPermanent(object);
}

CWnd* temporaryWindow(HWND wnd) {
    if (CWnd* existing = findTemporary(maps().windows, wnd))
        return existing;
    std::unique_ptr<CWnd, TemporaryDeleter> w(newWrapper(wnd));
    w->m_hWnd = wnd;
    CWnd* result = w.get();
    maps().windows[currentGeneration()].emplace(wnd, std::move(w));
    return result;
}

CMenu* temporaryMenu(HMENU menu) {
    if (CMenu* existing = findTemporary(maps().menus, menu))
        return existing;
    std::unique_ptr<CMenu, TemporaryDeleter> m(new CMenu);
    m->m_hMenu = menu;
    CMenu* result = m.get();
    maps().menus[currentGeneration()].emplace(menu, std::move(m));
    return result;
}

MessageScope::MessageScope() {
    ++maps().depth;
}

MessageScope::~MessageScope() {
    if (--maps().depth == 0)
        freeGeneration(InsideMessages);
}

void releaseTemporaries() {
    freeGeneration(InsideMessages);
    freeGeneration(OutsideMessages);
}

size_t temporaryCount() {
    size_t n = 0;
    for (int g = 0; g < 2; ++g)
        n += maps().windows[g].size() + maps().menus[g].size();
    return n;
}

}  // namespace mfc
