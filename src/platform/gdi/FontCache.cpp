/*
 * Turns a LOGFONTA and UTF-8 text into rendered glyph coverage maps and font metrics, with
 * fontconfig choosing font files and FreeType rendering them. A process-wide cache resolves each
 * requested font once into a main face sized in pixels, with metrics derived from the face's
 * vertical extent. It also remembers, per character the main face lacks, a fallback face or the
 * absence of one. Faces are shared by file, pixel size and mono mode, and each caches its glyphs
 * by character. One mutex guards everything, and glyphs are handed out as shared pointers.
 */
#include "FontCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

namespace gdi {

namespace {

constexpr char32_t Replacement = 0xFFFD;
// Cell height used when lfHeight is 0.
constexpr int DefaultCellHeight = 16;
// Upper bound for both the magnitude of lfHeight and the pixel size.
constexpr int MaxPixelSize = 2048;

// Decodes one UTF-8 sequence at text[i], advancing i; malformed input gives U+FFFD and moves
// on by one byte.
char32_t decodeUtf8(const unsigned char* text, size_t bytes, size_t& i) {
    // The caller must keep i < bytes. ASCII takes one byte.
    unsigned char c = text[i];
    if (c < 0x80) {
        ++i;
        return c;
    }
    // A lead byte 110xxxxx takes 1 continuation byte, 1110xxxx takes 2 and 11110xxx takes 3;
    // anything else, including a stray continuation byte, is malformed. The length check also
    // catches a sequence cut off by the end of the text.
    int extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || bytes - i <= size_t(extra)) {
        ++i;
        return Replacement;
    }
    // 0x3F >> extra keeps the lead byte's payload bits (5, 4 or 3 of them). Example: C3 A9 gives
    // 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = text[i + size_t(k)];
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return Replacement;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    static const char32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    // Overlong forms, values past U+10FFFF and surrogates are rejected; for example C0 80 decodes
    // to 0, which is below the 2-byte minimum of 0x80.
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return Replacement;
    }
    i += size_t(extra) + 1;
    return cp;
}

struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

// One face at one pixel size, with its rendered glyphs.
struct SizedFace {
    FacePtr face;
    // Selects one-bit rendering, whose pixels are expanded to coverage 0 or 255.
    bool mono = false;
    std::unordered_map<char32_t, std::shared_ptr<const Glyph>> glyphs;

    // Glyph index 0 is the face's missing glyph, so this tells whether the face maps c at all.
    bool has(char32_t c) const { return FT_Get_Char_Index(face.get(), FT_ULong(c)) != 0; }

    // Renders c once and caches it. A failed load still caches a default-constructed Glyph, so
    // that load is not retried.
    std::shared_ptr<const Glyph> glyph(char32_t c) {
        auto it = glyphs.find(c);
        if (it != glyphs.end())
            return it->second;
        auto g = std::make_shared<Glyph>();
        FT_Int32 flags = FT_LOAD_RENDER | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
        if (FT_Load_Char(face.get(), FT_ULong(c), flags) == 0) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            g->left = slot->bitmap_left;
            g->top = slot->bitmap_top;
            g->width = int(bm.width);
            g->height = int(bm.rows);
            // The advance is in 26.6 fixed point; adding 32 before the shift rounds to the nearest
            // pixel, so 416 gives 7.
            g->advance = int((slot->advance.x + 32) >> 6);
            g->coverage.resize(size_t(g->width) * size_t(g->height));
            for (int y = 0; y < g->height; ++y) {
                const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
                for (int x = 0; x < g->width; ++x) {
                    // Mono bitmaps pack 8 pixels per byte, most significant bit first.
                    uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                    ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                                    : row[x];
                    g->coverage[size_t(y) * size_t(g->width) + size_t(x)] = v;
                }
            }
        }
        glyphs.emplace(c, g);
        return g;
    }
};

// Ordered so it can be part of the m_faces key. One file may hold several faces, told apart by
// index.
struct FontFile {
    std::string path;
    int index = 0;
    bool operator<(const FontFile& o) const {
        return std::tie(path, index) < std::tie(o.path, o.index);
    }
};

// A font as a context asks for it: its main face and, per character the face lacks,
// the face that has it.
struct ResolvedFont {
    // Points into m_faces, which owns the face.
    SizedFace* main = nullptr;
    FontMetrics metrics;
    int ppem = 0;
    std::unordered_map<char32_t, SizedFace*> fallback;  // nullptr: no face has it
};

// strnlen bounds the read because lfFaceName need not be terminated within LF_FACESIZE.
std::string familyFor(const char* face) {
    std::string f(face, strnlen(face, LF_FACESIZE));
    // The platform's logical names stand for its default sans serif.
    if (f.empty() || f == "System" || f == "MS Shell Dlg" || f == "MS Shell Dlg 2" ||
        f == "MS Sans Serif")
        return "sans-serif";
    return f;
}

class FontCache {
public:
    // A function-local static, so the first call constructs it exactly once, even across threads.
    static FontCache& instance() {
        static FontCache cache;
        return cache;
    }

    // Returns false and leaves out untouched when no font can be resolved. Otherwise each decoded
    // character, replacements included, yields one glyph, and width is the sum of the advances.
    bool layout(const LOGFONTA& lf, const char* text, size_t bytes, TextLayout& out) {
        std::lock_guard<std::mutex> guard(m_lock);
        ResolvedFont* font = resolve(lf);
        if (!font)
            return false;
        out.metrics = font->metrics;
        out.glyphs.clear();
        out.width = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(text);
        for (size_t i = 0; i < bytes;) {
            char32_t c = decodeUtf8(p, bytes, i);
            SizedFace* face = faceFor(*font, c);
            std::shared_ptr<const Glyph> g = face->glyph(c);
            out.width += g->advance;
            out.glyphs.push_back(std::move(g));
        }
        return true;
    }

    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The order matters: fonts hold raw pointers into faces, and faces must be released before the
    // FreeType library.
    ~FontCache() {
        m_fonts.clear();
        m_faces.clear();
        if (m_library)
            FT_Done_FreeType(m_library);
        if (m_config)
            FcConfigDestroy(m_config);
    }

private:
    FontCache() {
        // A failed init leaves m_library null, so face() returns nullptr later and resolve fails.
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        // A configuration of our own, so that the process's default one (which a toolkit
        // may use too) is neither loaded nor torn down by us.
        m_config = FcInitLoadConfigAndFonts();
    }

    // Guarded by m_lock.
    SizedFace* face(const FontFile& file, int ppem, bool mono) {
        // Failures are not cached, so a face that could not be opened or sized is tried again on
        // the next call.
        auto key = std::make_tuple(file, ppem, mono);
        auto it = m_faces.find(key);
        if (it != m_faces.end())
            return it->second.get();
        FT_Face f = nullptr;
        if (!m_library || FT_New_Face(m_library, file.path.c_str(), file.index, &f) != 0)
            return nullptr;
        auto sized = std::make_unique<SizedFace>();
        sized->face.reset(f);
        sized->mono = mono;
        // On failure, sized goes out of scope and its deleter frees the face.
        if (FT_Set_Pixel_Sizes(f, 0, FT_UInt(ppem)) != 0)
            return nullptr;
        return m_faces.emplace(key, std::move(sized)).first->second.get();
    }

    // Guarded by m_lock. chars, when given, asks for a face holding them (per-character
    // fallback).
    bool match(const std::string& family, int weight, bool italic, const FcCharSet* chars,
               FontFile& out) {
        FcPattern* pat = FcPatternCreate();
        FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Weight is reduced to bold from FW_SEMIBOLD upward, and to regular below that.
        FcPatternAddInteger(pat, FC_WEIGHT,
                            weight >= FW_SEMIBOLD ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        if (chars)
            FcPatternAddCharSet(pat, FC_CHARSET, chars);
        FcConfigSubstitute(m_config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result;
        // fontconfig returns the closest match, not an exact one, so found says only that some
        // file came back. Callers that need a particular character check it themselves.
        FcPattern* m = m_config ? FcFontMatch(m_config, pat, &result) : nullptr;
        FcPatternDestroy(pat);
        bool found = false;
        FcChar8* file = nullptr;
        if (m && FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch) {
            out.path = reinterpret_cast<const char*>(file);
            out.index = 0;
            // FC_INDEX is optional; when it is absent the index stays 0.
            FcPatternGetInteger(m, FC_INDEX, 0, &out.index);
            found = true;
        }
        if (m)
            FcPatternDestroy(m);
        return found;
    }

    // Guarded by m_lock.
    ResolvedFont* resolve(const LOGFONTA& lf) {
        std::string family = familyFor(lf.lfFaceName);
        const bool mono = lf.lfQuality == NONANTIALIASED_QUALITY;
        // Only family, height, weight, italic and quality form the key, so other LOGFONTA fields
        // do not change which cached font is used.
        auto key = std::make_tuple(family, lf.lfHeight, lf.lfWeight, lf.lfItalic != 0, mono);
        auto it = m_fonts.find(key);
        if (it != m_fonts.end())
            return it->second.get();
        FontFile file;
        if (!match(family, lf.lfWeight, lf.lfItalic != 0, nullptr, file))
            return nullptr;
        // Size the face once at 64 pixels to read its vertical extent, as the platform
        // sizes a positive height as the whole cell (ascent plus descent).
        SizedFace* probe = face(file, 64, mono);
        if (!probe)
            return nullptr;
        // The probe stays cached in m_faces. ascender and descender are in font units, independent
        // of the 64-pixel size, so only their ratio to units_per_EM matters.
        FT_Face f = probe->face.get();
        double asc = f->ascender, desc = -double(f->descender);
        // The OS/2 Windows ascent and descent take precedence when usWinAscent is non-zero.
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
            os2 && os2->usWinAscent) {
            asc = os2->usWinAscent;
            desc = os2->usWinDescent;
        }
        // A zero units-per-em falls back to 1000. An extent that sums to zero or less falls back
        // to 80% ascent and 20% descent.
        const double upem = f->units_per_EM ? f->units_per_EM : 1000;
        if (asc + desc <= 0)
            asc = upem * 0.8, desc = upem * 0.2;
        auto font = std::make_unique<ResolvedFont>();
        FontMetrics& m = font->metrics;
        // Sizes beyond what a screen can show are cut to a large but finite one.
        const int height = lf.lfHeight == 0
                               ? DefaultCellHeight
                               : int(std::clamp<LONG>(lf.lfHeight, -MaxPixelSize, MaxPixelSize));
        // A positive height is the whole cell: units per em 2048, ascent 1854 and descent 434 with
        // height 16 give ppem 14, ascent 13 and descent 3.
        if (height > 0) {
            font->ppem = int(std::lround(height * upem / (asc + desc)));
            m.ascent = int(std::lround(height * asc / (asc + desc)));
            m.descent = height - m.ascent;
        } else {
            // A negative height is the em size itself: with the same face, -16 gives ppem 16,
            // ascent round(16 * 1854 / 2048) = 14 and descent 3.
            font->ppem = -height;
            m.ascent = int(std::lround(-height * asc / upem));
            m.descent = int(std::lround(-height * desc / upem));
        }
        // Clamped again because rounding a small positive height can give 0.
        font->ppem = std::clamp(font->ppem, 1, MaxPixelSize);
        // Leading is how far m.height() exceeds the em size, floored at 0.
        m.internalLeading = std::max(0, m.height() - font->ppem);
        m.weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
        m.italic = lf.lfItalic != 0;
        font->main = face(file, font->ppem, mono);
        if (!font->main)
            return nullptr;
        // The average width is taken from 'x' and the maximum from the wider of that and 'W', not
        // from every glyph.
        m.aveCharWidth = font->main->glyph(U'x')->advance;
        m.maxCharWidth = std::max(m.aveCharWidth, font->main->glyph(U'W')->advance);
        return m_fonts.emplace(key, std::move(font)).first->second.get();
    }

    // Guarded by m_lock.
    SizedFace* faceFor(ResolvedFont& font, char32_t c) {
        // ASCII always uses the main face, even when it lacks the glyph. Other characters fall
        // back only when the main face has no mapping for them.
        if (c < 0x80 || font.main->has(c))
            return font.main;
        auto it = font.fallback.find(c);
        if (it == font.fallback.end()) {
            SizedFace* found = nullptr;
            FcCharSet* chars = FcCharSetCreate();
            FcCharSetAddChar(chars, FcChar32(c));
            FontFile file;
            // The fallback search asks for the default sans serif with the requested weight and
            // slant; the result is sized and rendered like the main face.
            if (match("sans-serif", font.metrics.weight, font.metrics.italic, chars, file)) {
                SizedFace* f = face(file, font.ppem, font.main->mono);
                // The result is checked with has() because fontconfig may return a face without c.
                if (f && f->has(c))
                    found = f;
            }
            FcCharSetDestroy(chars);
            // A miss is cached as nullptr, so the search runs once per character per font, and the
            // main face's missing glyph is drawn for it.
            it = font.fallback.emplace(c, found).first;
        }
        return it->second ? it->second : font.main;
    }

    std::mutex m_lock;
    FT_Library m_library = nullptr;  // guarded by m_lock
    FcConfig* m_config = nullptr;    // guarded by m_lock
    // SizedFace objects are removed only when the cache is destroyed, so the raw pointers into
    // them stay valid until then.
    std::map<std::tuple<FontFile, int, bool>, std::unique_ptr<SizedFace>>
        m_faces;  // guarded by m_lock
    std::map<std::tuple<std::string, LONG, LONG, bool, bool>, std::unique_ptr<ResolvedFont>>
        m_fonts;  // guarded by m_lock
};

}  // namespace

// The entry point for callers; all the work runs under the cache's lock.
bool layoutText(const LOGFONTA& font, const char* text, size_t bytes, TextLayout& out) {
    return FontCache::instance().layout(font, text, bytes, out);
}

}  // namespace gdi
