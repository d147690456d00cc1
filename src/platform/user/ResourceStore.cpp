// Program resources registered at start-up, the loading calls, window icons and cursors.
#include <wx/frame.h>
#include <wx/iconbndl.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <cstring>
#include <map>
#include <mutex>

#include "Dialog.h"
#include "Window.h"
#include "ResourceImages.h"
#include "gdi/SoftwareDc.h"
#include "user/Toolkit.h"

namespace user {

namespace {

// A single mutex guards every map here. iconImages and bitmapImage take it themselves and
// std::mutex is not recursive, so callers must release it before calling them, as setDialogIcon
// does by closing its scope first.
std::mutex g_lock;
std::map<int, const DialogTemplate*> g_dialogs;  // guarded by g_lock
std::map<UINT, std::string> g_strings;           // guarded by g_lock
std::map<int, std::vector<Image>> g_icons;       // guarded by g_lock
std::map<int, Image> g_bitmaps;                  // guarded by g_lock
// Caches one HICON per resource id, so repeated LoadIconA calls return the same handle.
// setDialogIcon also scans it backwards, from handle to id, to find every registered size of an
// icon.
std::map<int, HICON> g_loadedIcons;              // guarded by g_lock; shared, never destroyed

// Only integer resources have ids; every string name maps to -1.
int resourceId(LPCSTR name) {
    return IS_INTRESOURCE(name) ? int(reinterpret_cast<uintptr_t>(name)) : -1;
}

// Unpacks 0xAARRGGBB by row, top row first, at index y * width + x. For example, 0x80FF0000
// becomes red 255, green 0, blue 0 and alpha 128. The pixel vector must hold at least width *
// height entries.
wxIcon toIcon(const Image& image) {
    wxImage img(image.width, image.height);
    img.InitAlpha();
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p = image.pixels[size_t(y) * size_t(image.width) + size_t(x)];
            img.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            img.SetAlpha(x, y, (p >> 24) & 0xFF);
        }
    wxIcon icon;
    icon.CopyFromBitmap(wxBitmap(img));
    return icon;
}

}  // namespace

// Copies the images out under the lock, so the caller can use them without holding it.
bool iconImages(int id, std::vector<Image>& out) {
    std::lock_guard lock(g_lock);
    auto it = g_icons.find(id);
    if (it == g_icons.end())
        return false;
    out = it->second;
    return true;
}

bool bitmapImage(int id, Image& out) {
    std::lock_guard lock(g_lock);
    auto it = g_bitmaps.find(id);
    if (it == g_bitmaps.end())
        return false;
    out = it->second;
    return true;
}

// Stores the handle in the big or small slot and returns the one it replaced. Before the frame
// exists, the handle is only stored.
HICON setDialogIcon(DialogWindow& d, WPARAM which, HICON icon) {
    HICON& slot = which == ICON_BIG ? d.m_bigIcon : d.m_smallIcon;
    HICON previous = slot;
    slot = icon;
    if (!d.m_frame)
        return previous;
    // The window manager gets every size there is of the icon's resource.
    wxIconBundle bundle;
    std::vector<Image> images;
    // Zero means "not found", so an icon registered under id 0 falls through to the pixel path
    // below.
    int resource = 0;
    {
        std::lock_guard lock(g_lock);
        for (const auto& [id, loaded] : g_loadedIcons)
            if (loaded == icon)
                resource = id;
    }
    // With neither a known resource nor readable pixels, the bundle stays empty and SetIcons still
    // receives it. On the pixel path, the first gdiGetIconPixels call with a null buffer only
    // reports the size, and the second fills the buffer.
    if (resource && iconImages(resource, images)) {
        for (const Image& image : images)
            bundle.AddIcon(toIcon(image));
    } else if (Image image; icon && gdiGetIconPixels(icon, &image.width, &image.height, nullptr)) {
        image.pixels.resize(size_t(image.width) * size_t(image.height));
        gdiGetIconPixels(icon, &image.width, &image.height, image.pixels.data());
        bundle.AddIcon(toIcon(image));
    }
    d.m_frame->SetIcons(bundle);
    return previous;
}

}  // namespace user

using namespace user;

// Only the pointer is kept, so the template must outlive its use. A later registration with the
// same id replaces the earlier one.
void userRegisterDialog(const DialogTemplate* tmpl) {
    if (!tmpl)
        return;
    std::lock_guard lock(g_lock);
    g_dialogs[tmpl->id] = tmpl;
}

const DialogTemplate* userFindDialog(int id) {
    std::lock_guard lock(g_lock);
    auto it = g_dialogs.find(id);
    return it == g_dialogs.end() ? nullptr : it->second;
}

void userRegisterString(UINT id, const char* text) {
    std::lock_guard lock(g_lock);
    // A null text is stored as an empty string, so LoadStringA still finds the id.
    g_strings[id] = text ? text : "";
}

// Icons accumulate: each call with the same id adds another size. Bitmaps, below, replace.
void userRegisterIcon(int id, int width, int height, const uint32_t* argb) {
    if (width <= 0 || height <= 0 || !argb)
        return;
    std::lock_guard lock(g_lock);
    g_icons[id].push_back(
        {width, height, std::vector<uint32_t>(argb, argb + size_t(width) * size_t(height))});
}

void userRegisterBitmap(int id, int width, int height, const uint32_t* rgb) {
    if (width <= 0 || height <= 0 || !rgb)
        return;
    std::lock_guard lock(g_lock);
    g_bitmaps[id] = {width, height,
                     std::vector<uint32_t>(rgb, rgb + size_t(width) * size_t(height))};
}

// For an unknown id the buffer is set to an empty string and the result is 0.
int LoadStringA(HINSTANCE, UINT id, LPSTR buf, int size) {
    if (!buf || size <= 0)
        return 0;
    std::lock_guard lock(g_lock);
    auto it = g_strings.find(id);
    if (it == g_strings.end()) {
        buf[0] = '\0';
        return 0;
    }
    return copyText(it->second, buf, size);
}

// The first call picks a size and caches the handle. Sizes registered for that id afterwards never
// reach this id's handle.
HICON LoadIconA(HINSTANCE, LPCSTR name) {
    const int id = resourceId(name);
    std::lock_guard lock(g_lock);
    if (auto it = g_loadedIcons.find(id); it != g_loadedIcons.end())
        return it->second;
    auto images = g_icons.find(id);
    if (images == g_icons.end() || images->second.empty())
        return nullptr;
    // The standard icon size (SM_CXICON) when there is one, else the nearest larger, else the largest.
    const int want = GetSystemMetrics(SM_CXICON);
    const Image* best = &images->second[0];
    auto score = [&](const Image& i) {
        return i.width >= want ? i.width - want : 10000 + want - i.width;
    };
    for (const Image& i : images->second)
        if (score(i) < score(*best))
            best = &i;
    HICON icon = gdiCreateIconFromPixels(best->width, best->height, best->pixels.data());
    g_loadedIcons[id] = icon;
    return icon;
}

HBITMAP LoadBitmapA(HINSTANCE, LPCSTR name) {
    Image image;
    if (!bitmapImage(resourceId(name), image))
        return nullptr;
    // Each call creates a new bitmap.
    return CreateBitmap(image.width, image.height, 1, 32, image.pixels.data());
}

namespace {
// Cursors are identities only: the arrow and the toolkit's busy cursor.
int g_arrow, g_wait;
// The cursors are the addresses of two ints, used only as distinct handles.
HCURSOR g_current = reinterpret_cast<HCURSOR>(&g_arrow);
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    if (name == IDC_ARROW)
        return reinterpret_cast<HCURSOR>(&g_arrow);
    if (name == IDC_WAIT)
        return reinterpret_cast<HCURSOR>(&g_wait);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_current;
    // On another thread, or for the current cursor, nothing changes and the current cursor is
    // returned.
    if (!userIsUiThread() || cursor == g_current)
        return previous;
    const HCURSOR wait = reinterpret_cast<HCURSOR>(&g_wait);
    // The busy cursor begins only on entering wait and ends only on leaving it, so Begin and End
    // stay paired. A null cursor is stored as the arrow.
    if (cursor == wait)
        wxBeginBusyCursor();
    else if (g_current == wait)
        wxEndBusyCursor();
    g_current = cursor ? cursor : reinterpret_cast<HCURSOR>(&g_arrow);
    return previous;
}
