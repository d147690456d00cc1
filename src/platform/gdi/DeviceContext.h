// A device context: its surface, its state and its clip. A context is used by one thread at
// a time; public primitives clip once at entry through the functions below.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "GdiObject.h"

namespace gdi {

enum class DcKind { Memory, Framebuffer, Screen };

// Everything SaveDC saves.
struct DcState {
    std::shared_ptr<Pen> pen;
    std::shared_ptr<Brush> brush;
    std::shared_ptr<Font> font;
    std::shared_ptr<Bitmap> bitmap;  // memory contexts only
    std::shared_ptr<Palette> palette;
    std::optional<std::vector<RECT>> clipRegion;  // device coordinates; none = whole surface
    int bkMode = OPAQUE;
    COLORREF bkColor = RGB(255, 255, 255);
    COLORREF textColor = RGB(0, 0, 0);
    Rop2 rop2 = Rop2::CopyPen;
    int stretchMode = BLACKONWHITE;
    int mapMode = MM_TEXT;
    UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    POINT pos{0, 0};
};

struct Dc : GdiObject {
    explicit Dc(DcKind k)
        : GdiObject(k == DcKind::Memory ? ObjectKind::MemDc : ObjectKind::Dc), dcKind(k) {}
    ~Dc() override;

    const DcKind dcKind;
    Surface surface;  // what the selected bitmap or the framebuffer holds
    DcState state;
    std::vector<DcState> saved;
    std::vector<RECT> clip;  // the clip region within the surface: what may be drawn

    // Recomputes clip after the surface or the clip region changed.
    void updateClip();
    // Points the surface at the selected bitmap (memory contexts).
    void attachBitmap(std::shared_ptr<Bitmap> bmp);
    bool visible(int x, int y) const;
};

std::shared_ptr<Dc> findDc(HDC dc);
HDC registerDc(std::shared_ptr<Dc> dc);
// A fresh state with the default objects.
DcState defaultState();

// Clipped drawing: every pixel goes through the context's clip.
void fillSpanClipped(const Dc& dc, int y, int x0, int x1, uint32_t px, Rop2 op);
void fillRectClipped(const Dc& dc, const RECT& r, uint32_t px, Rop2 op);
void plotClipped(const Dc& dc, int x, int y, uint32_t px, Rop2 op);
// The bounding box of the clip (empty when nothing can be drawn).
RECT clipBounds(const Dc& dc);

}  // namespace gdi
