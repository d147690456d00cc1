// Fonts for text drawing: faces found through fontconfig, rendered by FreeType, glyphs cached
// for the life of the process. Any thread may call; one lock guards FreeType and the caches.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "gdi/WinGdi.h"

namespace gdi {

struct Glyph {
    int left = 0;  // from the pen position to the bitmap's left column
    int top = 0;   // from the baseline up to the bitmap's top row
    int width = 0;
    int height = 0;
    int advance = 0;                // whole pixels
    std::vector<uint8_t> coverage;  // width x height, 0 (none) to 255 (full)
};

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    int height() const { return ascent + descent; }
};

struct TextLayout {
    FontMetrics metrics;
    std::vector<std::shared_ptr<const Glyph>> glyphs;
    int width = 0;  // sum of the advances
};

// Lays out bytes of UTF-8 text (malformed sequences become U+FFFD) in the font; false when
// no face can be found.
bool layoutText(const LOGFONTA& font, const char* text, size_t bytes, TextLayout& out);

}  // namespace gdi
