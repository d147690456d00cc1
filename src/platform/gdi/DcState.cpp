// Selection of objects and the modes of a context.
#include "DeviceContext.h"

using namespace gdi;

namespace {

// Each setter returns the previous value, or fallback when the context is unknown.
template <class T, class F>
T exchange(HDC dc, T fallback, F&& swap) {
    // An unknown handle gives fallback without calling swap, so for most setters here an unknown
    // context and an old value of 0 cannot be told apart.
    std::shared_ptr<Dc> d = findDc(dc);
    return d ? swap(*d) : fallback;
}

template <class T>
T swapValue(T& field, T value) {
    // Returns the old value after storing the new one, as each setter below reports it.
    T old = field;
    field = value;
    return old;
}

}  // namespace

// Returns the handle the new object replaces in its slot, or null when the context or the object
// is unknown.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    std::shared_ptr<Dc> d = findDc(dc);
    std::shared_ptr<GdiObject> o = findObject(obj);
    if (!d || !o)
        return nullptr;
    DcState& s = d->state;
    switch (o->kind) {
    case ObjectKind::Pen: {
        HGDIOBJ old = s.pen->handle;
        s.pen = std::static_pointer_cast<Pen>(o);
        return old;
    }
    case ObjectKind::Brush: {
        HGDIOBJ old = s.brush->handle;
        s.brush = std::static_pointer_cast<Brush>(o);
        return old;
    }
    case ObjectKind::Font: {
        HGDIOBJ old = s.font->handle;
        s.font = std::static_pointer_cast<Font>(o);
        return old;
    }
    case ObjectKind::Bitmap: {
        auto bmp = std::static_pointer_cast<Bitmap>(o);
        // Bitmaps go only into memory contexts; selecting the current bitmap again returns its own
        // handle and changes nothing.
        if (d->dcKind != DcKind::Memory)
            return nullptr;
        if (bmp == s.bitmap)
            return obj;
        // exchange claims the flag in one atomic step: if it was already set, another context
        // holds the bitmap and the selection fails. The stock bitmap is exempt, so any number of
        // contexts can hold it.
        if (!bmp->stock && bmp->selected.exchange(true))
            return nullptr;  // already in another memory context
        HGDIOBJ old = s.bitmap->handle;
        d->attachBitmap(bmp);
        return old;
    }
    case ObjectKind::Region:
        // A region does not replace a slot: the clip region result is returned cast to a handle.
        return reinterpret_cast<HGDIOBJ>(intptr_t(SelectClipRgn(dc, static_cast<HRGN>(obj))));
    default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    std::shared_ptr<Dc> d = findDc(dc);
    if (!d)
        return nullptr;
    const DcState& s = d->state;
    switch (type) {
    case OBJ_PEN: return s.pen->handle;
    case OBJ_BRUSH: return s.brush->handle;
    case OBJ_FONT: return s.font->handle;
    case OBJ_PAL: return s.palette->handle;
    // Only the bitmap slot is tested for null before its handle is read.
    case OBJ_BITMAP: return s.bitmap ? s.bitmap->handle : nullptr;
    default: return nullptr;
    }
}

// forceBackground is not read; the palette is stored and the previous one's handle returned.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground) {
    std::shared_ptr<Dc> d = findDc(dc);
    std::shared_ptr<Palette> p = findPalette(palette);
    if (!d || !p)
        return nullptr;
    HGDIOBJ old = d->state.palette->handle;
    d->state.palette = p;
    return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC dc) {
    // Maps no entries: 0 for a known context, GDI_ERROR otherwise.
    return findDc(dc) ? 0 : GDI_ERROR;
}

int SetBkMode(HDC dc, int mode) {
    // An invalid mode returns 0 without looking up the context.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return exchange(dc, 0, [&](Dc& d) { return swapValue(d.state.bkMode, mode); });
}

int GetBkMode(HDC dc) {
    return exchange(dc, 0, [](Dc& d) { return d.state.bkMode; });
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
    return exchange(dc, COLORREF(CLR_INVALID),
                    [&](Dc& d) { return swapValue(d.state.bkColor, color); });
}

COLORREF GetBkColor(HDC dc) {
    return exchange(dc, COLORREF(CLR_INVALID), [](Dc& d) { return d.state.bkColor; });
}

int SetROP2(HDC dc, int rop2) {
    // Values outside R2_BLACK to R2_WHITE are refused; the rest are stored as Rop2 codes.
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return exchange(dc, 0, [&](Dc& d) { return int(swapValue(d.state.rop2, Rop2(rop2))); });
}

int GetROP2(HDC dc) {
    return exchange(dc, 0, [](Dc& d) { return int(d.state.rop2); });
}

int SetStretchBltMode(HDC dc, int mode) {
    // Accepts the range BLACKONWHITE to HALFTONE.
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return exchange(dc, 0, [&](Dc& d) { return swapValue(d.state.stretchMode, mode); });
}

int GetStretchBltMode(HDC dc) {
    return exchange(dc, 0, [](Dc& d) { return d.state.stretchMode; });
}

int SetMapMode(HDC dc, int mode) {
    if (mode != MM_TEXT)
        return 0;  // other mapping modes are not supported
    return exchange(dc, 0, [&](Dc& d) { return swapValue(d.state.mapMode, mode); });
}

int GetMapMode(HDC dc) {
    return exchange(dc, 0, [](Dc& d) { return d.state.mapMode; });
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
    return exchange(dc, COLORREF(CLR_INVALID),
                    [&](Dc& d) { return swapValue(d.state.textColor, color); });
}

COLORREF GetTextColor(HDC dc) {
    return exchange(dc, COLORREF(CLR_INVALID), [](Dc& d) { return d.state.textColor; });
}

// Any alignment value is stored unchecked.
UINT SetTextAlign(HDC dc, UINT align) {
    return exchange(dc, UINT(GDI_ERROR),
                    [&](Dc& d) { return swapValue(d.state.textAlign, align); });
}

UINT GetTextAlign(HDC dc) {
    return exchange(dc, UINT(GDI_ERROR), [](Dc& d) { return d.state.textAlign; });
}

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous) {
    return exchange(dc, FALSE, [&](Dc& d) {
        // previous may be null; the new position is stored either way.
        if (previous)
            *previous = d.state.pos;
        d.state.pos = POINT{x, y};
        return TRUE;
    });
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT pos) {
    // A null out pointer fails before the context is looked up.
    if (!pos)
        return FALSE;
    return exchange(dc, FALSE, [&](Dc& d) {
        *pos = d.state.pos;
        return TRUE;
    });
}
