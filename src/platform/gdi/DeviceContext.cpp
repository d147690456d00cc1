/*
 * Creates, finds and destroys device contexts, and keeps each context's surface and clip in step
 * with its state. Memory contexts draw into their selected bitmap's surface. Screen contexts from
 * GetDC(nullptr) have an empty surface and so an empty clip, and framebuffer contexts wrap
 * caller-owned 32-bit pixels that can be retargeted. Window contexts come from the callbacks set
 * by gdiSetWindowDcProvider. A bitmap's selected flag marks it as held by one memory context;
 * attachBitmap, the destructor and RestoreDC move or clear it. updateClip must run after any
 * change to the surface or the clip region, since the clipped drawing helpers use only the clip
 * list.
 */
#include "DeviceContext.h"

#include <mutex>

#include "RectSet.h"
#include "gdi/SoftwareDc.h"

namespace gdi {

Dc::~Dc() {
    // Clears the flag so another memory context can select the bitmap.
    if (state.bitmap)
        state.bitmap->selected = false;
}

void Dc::updateClip() {
    // The clip is always cut to the surface: an empty surface gives an empty clip list, so nothing
    // draws.
    RECT bounds{0, 0, surface.empty() ? 0 : surface.width, surface.empty() ? 0 : surface.height};
    if (rectEmpty(bounds))
        clip.clear();
    else if (state.clipRegion)
        clipTo(*state.clipRegion, bounds, clip);
    else
        clip.assign(1, bounds);
}

void Dc::attachBitmap(std::shared_ptr<Bitmap> bmp) {
    // The old bitmap's flag is cleared first, so a context never keeps two bitmaps marked.
    if (state.bitmap)
        state.bitmap->selected = false;
    state.bitmap = std::move(bmp);
    // The stock 1 x 1 bitmap is shared by every new context: nothing draws into it.
    if (state.bitmap && !state.bitmap->stock) {
        state.bitmap->selected = true;
        // The context draws into the surface taken from the bitmap.
        surface = state.bitmap->surface;
    } else {
        surface = Surface{};
    }
    updateClip();
}

bool Dc::visible(int x, int y) const {
    // Clip rectangles are half-open: right and bottom are outside.
    for (const RECT& r : clip)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return true;
    return false;
}

std::shared_ptr<Dc> findDc(HDC dc) {
    std::shared_ptr<GdiObject> o = findObject(dc);
    // Both object kinds for contexts are accepted, so memory and other contexts share this lookup.
    if (!o || (o->kind != ObjectKind::Dc && o->kind != ObjectKind::MemDc))
        return nullptr;
    return std::static_pointer_cast<Dc>(o);
}

HDC registerDc(std::shared_ptr<Dc> dc) {
    return static_cast<HDC>(registerObject(std::move(dc)));
}

DcState defaultState() {
    DcState s;
    s.pen = std::static_pointer_cast<Pen>(stockObject(BLACK_PEN));
    s.brush = std::static_pointer_cast<Brush>(stockObject(WHITE_BRUSH));
    s.font = std::static_pointer_cast<Font>(stockObject(SYSTEM_FONT));
    s.palette = std::static_pointer_cast<Palette>(stockObject(DEFAULT_PALETTE));
    return s;
}

void fillSpanClipped(const Dc& dc, int y, int x0, int x1, uint32_t px, Rop2 op) {
    // Each clip rectangle in the span's row gets the span cut to its left and right edges.
    for (const RECT& r : dc.clip) {
        if (y < r.top || y >= r.bottom)
            continue;
        fillSpan(dc.surface, y, x0 > r.left ? x0 : r.left, x1 < r.right ? x1 : r.right, px, op);
    }
}

void fillRectClipped(const Dc& dc, const RECT& rect, uint32_t px, Rop2 op) {
    for (const RECT& c : dc.clip) {
        RECT r = intersect(rect, c);
        for (LONG y = r.top; y < r.bottom; ++y)
            fillSpan(dc.surface, y, r.left, r.right, px, op);
    }
}

void plotClipped(const Dc& dc, int x, int y, uint32_t px, Rop2 op) {
    // The pixel is changed only inside the clip, combining its old value with px through the
    // binary raster operation.
    if (dc.visible(x, y))
        writePixel(dc.surface, x, y, applyRop2(op, readPixel(dc.surface, x, y), px));
}

RECT clipBounds(const Dc& dc) {
    return boundsOf(dc.clip);
}

namespace {

struct WindowDcProvider {
    std::mutex lock;
    // Both callbacks are copied under the lock and called after it is released, so the provider
    // runs without holding the mutex.
    GdiGetWindowDc get = nullptr;          // guarded by lock
    GdiReleaseWindowDc release = nullptr;  // guarded by lock
};

WindowDcProvider& provider() {
    static WindowDcProvider p;
    return p;
}

std::shared_ptr<Dc> newDc(DcKind kind) {
    auto dc = std::make_shared<Dc>(kind);
    dc->state = defaultState();
    return dc;
}

bool validFramebuffer(const uint32_t* pixels, int width, int height, int strideBytes) {
    // The stride is in bytes, at least four per pixel and a multiple of four: width 100 needs a
    // stride of at least 400.
    return pixels && width > 0 && height > 0 && strideBytes >= 0 &&
           int64_t(strideBytes) >= int64_t(width) * 4 && strideBytes % 4 == 0;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

HDC CreateCompatibleDC(HDC dc) {
    // A null context is allowed; a non-null one must be known.
    if (dc && !findDc(dc))
        return nullptr;
    std::shared_ptr<Dc> mem = newDc(DcKind::Memory);
    // New memory contexts start with the stock 1 x 1 bitmap, whose surface is empty, so they draw
    // nothing until a bitmap is selected.
    mem->attachBitmap(stockBitmap());
    return registerDc(std::move(mem));
}

BOOL DeleteDC(HDC dc) {
    std::shared_ptr<Dc> d = findDc(dc);
    // Framebuffer contexts are destroyed only through gdiDestroyDc.
    if (!d || d->dcKind == DcKind::Framebuffer)
        return FALSE;
    unregisterObject(dc);
    return TRUE;
}

HDC GetDC(HWND wnd) {
    if (wnd) {
        GdiGetWindowDc get;
        {
            std::lock_guard<std::mutex> guard(provider().lock);
            get = provider().get;
        }
        // Without a provider, window contexts cannot be had and GetDC returns null.
        return get ? get(wnd) : nullptr;
    }
    std::shared_ptr<Dc> screen = newDc(DcKind::Screen);
    screen->updateClip();
    return registerDc(std::move(screen));
}

int ReleaseDC(HWND wnd, HDC dc) {
    if (wnd) {
        GdiReleaseWindowDc release;
        {
            std::lock_guard<std::mutex> guard(provider().lock);
            release = provider().release;
        }
        return release ? release(wnd, dc) : 0;
    }
    std::shared_ptr<Dc> d = findDc(dc);
    // Without a window, only screen contexts are released here.
    if (!d || d->dcKind != DcKind::Screen)
        return 0;
    unregisterObject(dc);
    return 1;
}

// Both callbacks are replaced together; a null one makes the matching call fail for every window.
void gdiSetWindowDcProvider(GdiGetWindowDc get, GdiReleaseWindowDc release) {
    std::lock_guard<std::mutex> guard(provider().lock);
    provider().get = get;
    provider().release = release;
}

HDC gdiCreateFramebufferDc(uint32_t* pixels, int width, int height, int strideBytes) {
    if (!validFramebuffer(pixels, width, height, strideBytes))
        return nullptr;
    std::shared_ptr<Dc> dc = newDc(DcKind::Framebuffer);
    dc->surface = Surface{reinterpret_cast<uint8_t*>(pixels), strideBytes, width, height,
                          PixelFormat::Xrgb32};
    dc->updateClip();
    return registerDc(std::move(dc));
}

BOOL gdiRetargetDc(HDC dc, uint32_t* pixels, int width, int height, int strideBytes) {
    // Only the surface and clip change; selections, modes and saved states stay.
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d || d->dcKind != DcKind::Framebuffer ||
        !validFramebuffer(pixels, width, height, strideBytes))
        return FALSE;
    d->surface = Surface{reinterpret_cast<uint8_t*>(pixels), strideBytes, width, height,
                         PixelFormat::Xrgb32};
    d->updateClip();
    return TRUE;
}

void gdiDestroyDc(HDC dc) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (d && d->dcKind == DcKind::Framebuffer)
        unregisterObject(dc);
}

int SaveDC(HDC dc) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d)
        return 0;
    // Saves a full copy of the state and returns the new depth, 1 for the first save.
    d->saved.push_back(d->state);
    return int(d->saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d)
        return FALSE;
    int count = int(d->saved.size());
    // Negative levels count back from the newest: with three saved, -1 restores level 3 and -3
    // restores level 1.
    if (level < 0)
        level = count + 1 + level;
    if (level < 1 || level > count)
        return FALSE;
    std::shared_ptr<Bitmap> wanted = d->saved[size_t(level - 1)].bitmap;
    std::shared_ptr<Bitmap> current = d->state.bitmap;
    // Checked before anything changes, so a refused restore leaves the context as it was.
    if (d->dcKind == DcKind::Memory && wanted != current && wanted && !wanted->stock &&
        wanted->selected.load())
        return FALSE;  // the saved bitmap went into another context meanwhile
    DcState s = std::move(d->saved[size_t(level - 1)]);
    // The restored level and all newer ones are dropped.
    d->saved.resize(size_t(level - 1));
    // Keeping the current bitmap here lets attachBitmap see it as the old one and clear its flag.
    s.bitmap = current;  // attachBitmap moves the selection flag
    d->state = std::move(s);
    // Other kinds keep their current bitmap; their clip is still rebuilt, as the restored clip
    // region may differ.
    if (d->dcKind == DcKind::Memory && wanted != current)
        d->attachBitmap(wanted);
    else
        d->updateClip();
    return TRUE;
}

BOOL GdiFlush() {
    // Does no work and always returns TRUE.
    return TRUE;
}
