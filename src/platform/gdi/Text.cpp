// Text: fonts, extents and drawing of UTF-8 strings.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "DeviceContext.h"
#include "FontCache.h"
#include "RectSet.h"

namespace gdi {

namespace {

// Blends each of the three colour bytes (shifts 0, 8 and 16) as (d * (255 - a) + c * a + 127) /
// 255, rounding to nearest and leaving the top byte zero. For example, d = 0, c = 255 and a = 128
// gives (32640 + 127) / 255 = 128.
uint32_t blend(uint32_t dst, uint32_t color, uint32_t a) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        uint32_t d = (dst >> shift) & 0xFF, c = (color >> shift) & 0xFF;
        out |= ((d * (255 - a) + c * a + 127) / 255) << shift;
    }
    return out;
}

// The glyph box is clamped to 32-bit coordinates, then intersected with each clip rectangle in
// turn. Coverage 0 leaves the pixel alone, 255 writes the colour directly, and anything else
// blends over the pixel already there.
void drawGlyph(const Dc& dc, const Glyph& g, int64_t left, int64_t top, uint32_t color) {
    const RECT box{LONG(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)),
                   LONG(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)),
                   LONG(std::clamp<int64_t>(left + g.width, INT32_MIN, INT32_MAX)),
                   LONG(std::clamp<int64_t>(top + g.height, INT32_MIN, INT32_MAX))};
    for (const RECT& c : dc.clip) {
        RECT r = intersect(box, c);
        for (LONG y = r.top; y < r.bottom; ++y) {
            // The intersection lies inside the box, so y - top and x - left are the row and column
            // within the glyph's coverage bitmap of g.width bytes per row.
            const uint8_t* cov = g.coverage.data() + size_t(y - top) * size_t(g.width);
            for (LONG x = r.left; x < r.right; ++x) {
                uint32_t a = cov[x - left];
                if (a == 0)
                    continue;
                writePixel(dc.surface, x, y,
                           a == 255 ? color : blend(readPixel(dc.surface, x, y), color, a));
            }
        }
    }
}

// Draws laid-out text with its cell's top-left corner at (left, top), on its background
// when the context's mode is OPAQUE.
void drawLayout(const Dc& dc, const TextLayout& text, int64_t left, int64_t top) {
    // The background covers the whole text cell: the layout's width by the font's height, clamped
    // like the glyph box. It is drawn before the glyphs so that they blend over it.
    if (dc.state.bkMode == OPAQUE) {
        auto c = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        fillRectClipped(dc,
                        RECT{c(left), c(top), c(left + text.width), c(top + text.metrics.height())},
                        colorToPixel(dc.state.bkColor), Rop2::CopyPen);
    }
    const uint32_t color = colorToPixel(dc.state.textColor);
    // Glyph offsets are relative to the pen on the baseline. For example, top 10 and ascent 12
    // give baseline 22, so a glyph with g->top 9 starts on row 13; the pen then moves by each
    // glyph's advance.
    const int64_t baseline = top + text.metrics.ascent;
    int64_t pen = left;
    for (const auto& g : text.glyphs) {
        drawGlyph(dc, *g, pen + g->left, baseline - g->top, color);
        pen += g->advance;
    }
}

// A negative count fails, and so does a null text with a positive count. A null text with count 0
// is laid out as an empty string, which still yields the font's metrics.
bool layoutFor(const Dc& dc, const char* text, int count, TextLayout& out) {
    if (count < 0 || (count > 0 && !text))
        return false;
    return layoutText(dc.state.font->log, text ? text : "", size_t(count), out);
}

}  // namespace

}  // namespace gdi

using namespace gdi;

// TA_CENTER (6) contains the TA_RIGHT bit and TA_BASELINE (24) contains the TA_BOTTOM bit, so each
// is tested by equality before the single bit. For example, centring a layout 40 wide at x 100
// puts its left edge at 80.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
    std::shared_ptr<Dc> d = findDc(dc);
    // Kept per thread so that its glyph list keeps its memory: paints draw text every frame.
    thread_local TextLayout layout;
    if (!d || !layoutFor(*d, text, count, layout))
        return FALSE;
    const UINT align = d->state.textAlign;
    const bool updateCp = align & TA_UPDATECP;
    // With TA_UPDATECP the x and y arguments are ignored and the context's current position is the
    // reference point.
    int64_t refX = updateCp ? d->state.pos.x : x;
    int64_t refY = updateCp ? d->state.pos.y : y;
    int64_t left = refX;
    if ((align & TA_CENTER) == TA_CENTER)
        left = refX - layout.width / 2;
    else if (align & TA_RIGHT)
        left = refX - layout.width;
    int64_t top = refY;
    if ((align & TA_BASELINE) == TA_BASELINE)
        top = refY - layout.metrics.ascent;
    else if (align & TA_BOTTOM)
        top = refY - layout.metrics.height();
    drawLayout(*d, layout, left, top);
    // Centred text leaves the current position unchanged; only x moves, and y stays as it was.
    if (updateCp && (align & TA_CENTER) != TA_CENTER) {
        // The current position moves past the text in the direction it was drawn.
        int64_t next = (align & TA_RIGHT) ? refX - layout.width : refX + layout.width;
        d->state.pos.x = LONG(std::clamp<int64_t>(next, INT32_MIN, INT32_MAX));
    }
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size) {
    std::shared_ptr<Dc> d = findDc(dc);
    // A local layout, unlike the thread-local one in TextOutA, so its memory is freed on return.
    TextLayout layout;
    if (!d || !size || !layoutFor(*d, text, count, layout))
        return FALSE;
    *size = SIZE{layout.width, layout.metrics.height()};
    return TRUE;
}

BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* tm) {
    std::shared_ptr<Dc> d = findDc(dc);
    TextLayout layout;
    // Laying out an empty string is only a way to get the selected font's metrics.
    if (!d || !tm || !layoutFor(*d, "", 0, layout))
        return FALSE;
    const FontMetrics& m = layout.metrics;
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height();
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmAveCharWidth = m.aveCharWidth;
    tm->tmMaxCharWidth = m.maxCharWidth;
    tm->tmWeight = m.weight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = m.italic ? 1 : 0;
    tm->tmPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    tm->tmCharSet = DEFAULT_CHARSET;
    return TRUE;
}

int DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
    std::shared_ptr<Dc> d = findDc(dc);
    // A null text fails even when count is 0, and any count below -1 fails.
    if (!d || !rect || !text || count < -1)
        return 0;
    std::string_view all(text, count == -1 ? std::strlen(text) : size_t(count));
    std::vector<std::string_view> lines;
    // Without DT_SINGLELINE the text is split at each '\n', and the '\r' of a "\r\n" is dropped
    // later. For example, "a\r\nb\n" becomes "a", "b" and an empty last line, and all three count
    // towards the height.
    if (format & DT_SINGLELINE) {
        lines.push_back(all);
    } else {
        size_t start = 0;
        for (size_t nl; (nl = all.find('\n', start)) != std::string_view::npos; start = nl + 1)
            lines.push_back(all.substr(start, nl - start));
        lines.push_back(all.substr(start));
    }
    std::vector<TextLayout> layouts(lines.size());
    int width = 0, lineHeight = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view l = lines[i];
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (!layoutText(d->state.font->log, l.data(), l.size(), layouts[i]))
            return 0;
        width = std::max(width, layouts[i].width);
        // Every line uses the same font, so the last line's height serves for all of them.
        lineHeight = layouts[i].metrics.height();
    }
    const int total = lineHeight * int(lines.size());
    // DT_CALCRECT only resizes rect from its left and top and draws nothing.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + width;
        rect->bottom = rect->top + total;
        return total;
    }
    int64_t top = rect->top;
    // Vertical placement only applies to a single line. For example, top 0, bottom 30 and total 16
    // give a top of 7.
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        top = rect->top + (int64_t(rect->bottom) - rect->top - total) / 2;
    else if ((format & DT_SINGLELINE) && (format & DT_BOTTOM))
        top = int64_t(rect->bottom) - total;
    // The clip is narrowed to rect only while drawing; the saved copy is restored before
    // returning.
    std::vector<RECT> savedClip = d->clip;
    if (!(format & DT_NOCLIP))
        clipTo(d->clip, *rect, d->clip);
    for (const TextLayout& l : layouts) {
        int64_t left = rect->left;
        if (format & DT_CENTER)
            left = rect->left + (int64_t(rect->right) - rect->left - l.width) / 2;
        else if (format & DT_RIGHT)
            left = int64_t(rect->right) - l.width;
        drawLayout(*d, l, left, top);
        top += lineHeight;
    }
    d->clip = std::move(savedClip);
    return total;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font)
        return nullptr;
    LOGFONTA lf = *font;
    // The copy is forced to end in a terminator, so at most 31 face-name characters are kept.
    lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return static_cast<HFONT>(registerObject(std::make_shared<Font>(lf)));
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (faceName)
        std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}
