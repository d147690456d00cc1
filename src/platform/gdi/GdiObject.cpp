#include "GdiObject.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "kernel/ObjectTable.h"

namespace gdi {

namespace {

// Handles start high and step by 4 so they look like the platform's and never collide with
// small integers that callers pass by mistake.
constexpr uintptr_t FirstHandle = 0x10000;

using ObjectTable = kernel::ObjectTable<std::shared_ptr<GdiObject>>;

ObjectTable& table() {
    static ObjectTable t(FirstHandle);
    return t;
}

// Painting looks the same context and objects up hundreds of times a frame: each thread
// remembers its last few lookups. Handles are never reused, so an entry stays right until some
// object is unregistered, which moves the epoch on and so invalidates every entry.
std::atomic<uint64_t> g_epoch{0};

struct LastLookup {
    uintptr_t handle = 0;
    uint64_t epoch = 0;
    std::weak_ptr<GdiObject> object;  // weak: a deleted object is never kept alive by it
};
// A few entries: drawing alternates between a context and the objects it selects.
constexpr int RecentLookups = 4;
thread_local LastLookup t_recent[RecentLookups];
thread_local int t_nextRecent = 0;

}  // namespace

HGDIOBJ registerObject(std::shared_ptr<GdiObject> obj) {
    const uintptr_t id = table().add(std::move(obj), [](GdiObject& added, uintptr_t handle) {
        added.handle = reinterpret_cast<HGDIOBJ>(handle);
    });
    return reinterpret_cast<HGDIOBJ>(id);
}

std::shared_ptr<GdiObject> unregisterObject(HGDIOBJ handle) {
    return table().remove(reinterpret_cast<uintptr_t>(handle),
                          [] { g_epoch.fetch_add(1, std::memory_order_release); });
}

std::shared_ptr<GdiObject> findObject(HGDIOBJ handle) {
    if (!handle)
        return nullptr;
    const uintptr_t key = reinterpret_cast<uintptr_t>(handle);
    // Read before the table: an unregistration after this read makes the entry stale.
    const uint64_t epoch = g_epoch.load(std::memory_order_acquire);
    for (const LastLookup& recent : t_recent)
        if (recent.handle == key && recent.epoch == epoch)
            if (std::shared_ptr<GdiObject> cached = recent.object.lock())
                return cached;
    std::shared_ptr<GdiObject> found = table().find(key);
    if (!found)
        return nullptr;
    t_recent[t_nextRecent] = {key, epoch, found};
    t_nextRecent = (t_nextRecent + 1) % RecentLookups;
    return found;
}

namespace {

// Pixel memory of ended device-dependent bitmaps, kept for the next bitmap of the same size:
// a paint that composes off-screen creates and deletes one every time, and fresh memory
// costs a page fault per 4 KB on first touch. DIB sections never come here, as their caller
// holds a pointer into the memory.
class StoragePool {
public:
    std::vector<uint8_t> take(size_t bytes) {
        std::vector<uint8_t> found;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (auto it = m_free.begin(); it != m_free.end(); ++it) {
                if (it->size() == bytes) {
                    found = std::move(*it);
                    m_free.erase(it);
                    m_bytes -= bytes;
                    break;
                }
            }
        }
        if (found.empty())
            return std::vector<uint8_t>(bytes, 0);
        std::memset(found.data(), 0, bytes);
        return found;
    }

    void give(std::vector<uint8_t>&& storage) {
        if (storage.empty() || storage.size() > MaxBytes)
            return;
        std::lock_guard<std::mutex> guard(m_lock);
        // The oldest go first.
        while (!m_free.empty() &&
               (m_free.size() == MaxKept || m_bytes + storage.size() > MaxBytes)) {
            m_bytes -= m_free.front().size();
            m_free.erase(m_free.begin());
        }
        m_bytes += storage.size();
        m_free.push_back(std::move(storage));
    }

private:
    static constexpr size_t MaxKept = 4;
    static constexpr size_t MaxBytes = size_t(8) << 20;  // in all
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_free;  // guarded by m_lock
    size_t m_bytes = 0;                        // guarded by m_lock
};

// Never destroyed: bitmaps held by static objects may end after it would have.
StoragePool& storagePool() {
    static StoragePool* pool = new StoragePool;
    return *pool;
}

}  // namespace

Bitmap::~Bitmap() {
    if (pooled)
        storagePool().give(std::move(storage));
}

std::shared_ptr<Bitmap> makeBitmap32(int width, int height) {
    // Bounded so that every row offset fits comfortably in 32 bits of pixels.
    if (width <= 0 || height <= 0 || width > 65536 || height > 65536 ||
        int64_t(width) * height > (int64_t(1) << 28))
        return nullptr;
    auto bmp = std::make_shared<Bitmap>();
    bmp->storage = storagePool().take(size_t(width) * height * 4);
    bmp->pooled = true;
    bmp->surface =
        Surface{bmp->storage.data(), ptrdiff_t(width) * 4, width, height, PixelFormat::Xrgb32};
    return bmp;
}

namespace {

constexpr int StockCount = DEFAULT_GUI_FONT + 1;

LOGFONTA stockFont(LONG height, LONG weight, const char* face) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return lf;
}

std::shared_ptr<GdiObject> makeStock(int index) {
    switch (index) {
    case WHITE_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(255, 255, 255));
    case LTGRAY_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(192, 192, 192));
    case GRAY_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(128, 128, 128));
    case DKGRAY_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(64, 64, 64));
    case BLACK_BRUSH: return std::make_shared<Brush>(BS_SOLID, RGB(0, 0, 0));
    case NULL_BRUSH: return std::make_shared<Brush>(BS_NULL, 0);
    case WHITE_PEN: return std::make_shared<Pen>(PS_SOLID, 1, RGB(255, 255, 255));
    case BLACK_PEN: return std::make_shared<Pen>(PS_SOLID, 1, RGB(0, 0, 0));
    case NULL_PEN: return std::make_shared<Pen>(PS_NULL, 1, 0);
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return std::make_shared<Font>(stockFont(16, FW_NORMAL, "monospace"));
    case ANSI_VAR_FONT: return std::make_shared<Font>(stockFont(-12, FW_NORMAL, "sans-serif"));
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return std::make_shared<Font>(stockFont(16, FW_BOLD, "sans-serif"));
    case DEFAULT_GUI_FONT: return std::make_shared<Font>(stockFont(-11, FW_NORMAL, "sans-serif"));
    case DEFAULT_PALETTE: {
        // The twenty static colours of the platform's default palette.
        static const BYTE rgb[20][3] = {
            {0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
            {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192}, {166, 202, 240},
            {255, 251, 240}, {160, 160, 164}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0},
            {255, 255, 0},   {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
        std::vector<PALETTEENTRY> e;
        for (const auto& c : rgb)
            e.push_back(PALETTEENTRY{c[0], c[1], c[2], 0});
        return std::make_shared<Palette>(std::move(e));
    }
    default: return nullptr;
    }
}

struct StockObjects {
    std::shared_ptr<GdiObject> objects[StockCount];
    std::shared_ptr<Bitmap> bitmap;
    StockObjects() {
        for (int i = 0; i < StockCount; ++i) {
            objects[i] = makeStock(i);
            if (objects[i]) {
                objects[i]->stock = true;
                registerObject(objects[i]);
            }
        }
        bitmap = makeBitmap32(1, 1);
        bitmap->stock = true;
        registerObject(bitmap);
    }
};

StockObjects& stocks() {
    static StockObjects s;  // thread-safe initialisation
    return s;
}

}  // namespace

std::shared_ptr<GdiObject> stockObject(int index) {
    if (index < 0 || index >= StockCount)
        return nullptr;
    return stocks().objects[index];
}

std::shared_ptr<Bitmap> stockBitmap() {
    return stocks().bitmap;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ GetStockObject(int index) {
    std::shared_ptr<GdiObject> obj = stockObject(index);
    return obj ? obj->handle : nullptr;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    // The low nibble is the style; end-cap, join and type flags sit above bit 7.
    int s = style & 0x0F;
    if (s > PS_INSIDEFRAME || (style & 0xF0))
        return nullptr;
    return static_cast<HPEN>(
        registerObject(std::make_shared<Pen>(s, width < 0 ? 0 : width, color)));
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
    return pen ? CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color) {
    return static_cast<HBRUSH>(registerObject(std::make_shared<Brush>(BS_SOLID, color)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush || (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_NULL))
        return nullptr;
    return static_cast<HBRUSH>(
        registerObject(std::make_shared<Brush>(brush->lbStyle, brush->lbColor)));
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0)
        return nullptr;
    std::vector<PALETTEENTRY> e(palette->palPalEntry,
                                palette->palPalEntry + palette->palNumEntries);
    return static_cast<HPALETTE>(registerObject(std::make_shared<Palette>(std::move(e))));
}

BOOL DeleteObject(HGDIOBJ obj) {
    std::shared_ptr<GdiObject> o = findObject(obj);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;  // stock objects are never deleted
    if (o->kind == ObjectKind::Dc || o->kind == ObjectKind::MemDc || o->kind == ObjectKind::Icon)
        return FALSE;
    // A bitmap in a memory context cannot be deleted; pens, brushes, fonts and regions are
    // kept alive by the context that still has them selected.
    if (o->kind == ObjectKind::Bitmap && static_cast<Bitmap&>(*o).selected.load())
        return FALSE;
    return unregisterObject(obj) ? TRUE : FALSE;
}

DWORD GetObjectType(HGDIOBJ obj) {
    std::shared_ptr<GdiObject> o = findObject(obj);
    if (!o || o->kind == ObjectKind::Icon)
        return 0;
    return DWORD(o->kind);
}

namespace {

int copyOut(const void* data, int size, int bufSize, LPVOID buf) {
    if (!buf)
        return size;
    int n = bufSize < size ? bufSize : size;
    if (n <= 0)
        return 0;
    std::memcpy(buf, data, size_t(n));
    return n;
}

BITMAP describe(const Bitmap& b) {
    BITMAP bm{};
    bm.bmWidth = b.surface.width;
    bm.bmHeight = b.surface.height;
    bm.bmPlanes = 1;
    if (b.isDibSection) {
        bm.bmBitsPixel = b.dibHeader.biBitCount;
        bm.bmWidthBytes = b.surface.stride < 0 ? LONG(-b.surface.stride) : LONG(b.surface.stride);
        bm.bmBits = b.storage.empty() ? nullptr : const_cast<uint8_t*>(b.storage.data());
    } else {
        bm.bmBitsPixel = 32;
        bm.bmWidthBytes = b.surface.width * 4;
    }
    return bm;
}

}  // namespace

int GetObjectA(HGDIOBJ obj, int size, LPVOID buf) {
    std::shared_ptr<GdiObject> o = findObject(obj);
    if (!o || (buf && size < 0))
        return 0;
    switch (o->kind) {
    case ObjectKind::Pen: {
        const Pen& p = static_cast<const Pen&>(*o);
        LOGPEN lp{UINT(p.style), POINT{p.width, 0}, p.color};
        return copyOut(&lp, sizeof lp, size, buf);
    }
    case ObjectKind::Brush: {
        const Brush& b = static_cast<const Brush&>(*o);
        LOGBRUSH lb{b.style, b.color, 0};
        return copyOut(&lb, sizeof lb, size, buf);
    }
    case ObjectKind::Font:
        return copyOut(&static_cast<const Font&>(*o).log, sizeof(LOGFONTA), size, buf);
    case ObjectKind::Palette: {
        WORD n = WORD(static_cast<const Palette&>(*o).entries.size());
        return copyOut(&n, sizeof n, size, buf);
    }
    case ObjectKind::Bitmap: {
        const Bitmap& b = static_cast<const Bitmap&>(*o);
        if (b.isDibSection && size >= int(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = describe(b);
            ds.dsBmih = b.dibHeader;
            return copyOut(&ds, sizeof ds, size, buf);
        }
        BITMAP bm = describe(b);
        return copyOut(&bm, sizeof bm, size, buf);
    }
    default: return 0;
    }
}
