// GDI objects and the handle table. A handle is a number, never a pointer: a stale or
// made-up handle is looked up and refused, never dereferenced. Objects are shared: a context
// keeps what is selected into it alive even after its handle was deleted.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Surface.h"
#include "gdi/WinGdi.h"

namespace gdi {

enum class ObjectKind {
    Pen = OBJ_PEN,
    Brush = OBJ_BRUSH,
    Dc = OBJ_DC,
    Palette = OBJ_PAL,
    Font = OBJ_FONT,
    Bitmap = OBJ_BITMAP,
    Region = OBJ_REGION,
    MemDc = OBJ_MEMDC,
    Icon = 100,
};

struct GdiObject {
    explicit GdiObject(ObjectKind k) : kind(k) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    const ObjectKind kind;
    HGDIOBJ handle = nullptr;  // set once when registered
    bool stock = false;
};

struct Pen : GdiObject {
    Pen(int s, int w, COLORREF c) : GdiObject(ObjectKind::Pen), style(s), width(w), color(c) {}
    const int style;  // PS_* (low nibble)
    const int width;  // 0 and 1 both draw one pixel wide
    const COLORREF color;
};

struct Brush : GdiObject {
    Brush(UINT s, COLORREF c) : GdiObject(ObjectKind::Brush), style(s), color(c) {}
    const UINT style;  // BS_SOLID or BS_NULL
    const COLORREF color;
};

struct Font : GdiObject {
    explicit Font(const LOGFONTA& lf) : GdiObject(ObjectKind::Font), log(lf) {}
    const LOGFONTA log;
};

struct Palette : GdiObject {
    explicit Palette(std::vector<PALETTEENTRY> e)
        : GdiObject(ObjectKind::Palette), entries(std::move(e)) {}
    const std::vector<PALETTEENTRY> entries;
};

// Pixels of a bitmap: device-dependent bitmaps are 32-bit top-down; DIB sections keep the
// layout their header asked for so the caller can read them.
struct Bitmap : GdiObject {
    Bitmap() : GdiObject(ObjectKind::Bitmap) {}
    ~Bitmap() override;
    std::vector<uint8_t> storage;
    Surface surface;
    bool isDibSection = false;
    BITMAPINFOHEADER dibHeader{};       // DIB sections only, as created
    std::atomic<bool> selected{false};  // a bitmap lives in at most one memory context
    bool pooled = false;                // storage goes back to the pool when the bitmap ends
};

struct Region : GdiObject {
    Region() : GdiObject(ObjectKind::Region) {}
    std::vector<RECT> rects;  // disjoint, non-empty; used by one thread at a time
};

struct Icon : GdiObject {
    Icon(int w, int h, std::vector<uint32_t> p)
        : GdiObject(ObjectKind::Icon), width(w), height(h), argb(std::move(p)) {}
    const int width;
    const int height;
    const std::vector<uint32_t> argb;
};

// Registers obj and returns its new handle.
HGDIOBJ registerObject(std::shared_ptr<GdiObject> obj);
// Removes the handle; the object lives on while something still holds it.
std::shared_ptr<GdiObject> unregisterObject(HGDIOBJ handle);
std::shared_ptr<GdiObject> findObject(HGDIOBJ handle);

template <class T>
std::shared_ptr<T> find(HGDIOBJ handle, ObjectKind kind) {
    std::shared_ptr<GdiObject> obj = findObject(handle);
    if (!obj || obj->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(obj);
}

inline std::shared_ptr<Pen> findPen(HGDIOBJ h) {
    return find<Pen>(h, ObjectKind::Pen);
}
inline std::shared_ptr<Brush> findBrush(HGDIOBJ h) {
    return find<Brush>(h, ObjectKind::Brush);
}
inline std::shared_ptr<Font> findFont(HGDIOBJ h) {
    return find<Font>(h, ObjectKind::Font);
}
inline std::shared_ptr<Bitmap> findBitmap(HGDIOBJ h) {
    return find<Bitmap>(h, ObjectKind::Bitmap);
}
inline std::shared_ptr<Region> findRegion(HGDIOBJ h) {
    return find<Region>(h, ObjectKind::Region);
}
inline std::shared_ptr<Palette> findPalette(HGDIOBJ h) {
    return find<Palette>(h, ObjectKind::Palette);
}

// Stock objects, created once.
std::shared_ptr<GdiObject> stockObject(int index);
// The 1 x 1 bitmap a new memory context starts with.
std::shared_ptr<Bitmap> stockBitmap();

// A 32-bit top-down bitmap of w x h, zero-filled; NULL when too large.
std::shared_ptr<Bitmap> makeBitmap32(int width, int height);

}  // namespace gdi
