// PNG through libpng: palette images keep their palette, 16-bit formats keep 16 bits.
#include "ImageWriters.h"
#include "RowPacker.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

using namespace Gdiplus;

namespace gdiplus {

namespace {

// Holds the destination that writeBytes appends to; outOfMemory lets encodePng tell a failed
// allocation apart from other libpng errors after the longjmp.
struct PngTarget {
    FileBytes* out;
    bool outOfMemory = false;
};

// libpng hands over each piece of output in order, so appending builds the file from front to
// back.
void writeBytes(png_structp png, png_bytep data, size_t length) {
    auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        target->out->insert(target->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        failed = true;
    }
    // png_error leaves by longjmp, so it is raised only after the catch block has ended rather
    // than from inside the handler.
    if (failed) {
        target->outOfMemory = true;
        png_error(png, "out of memory");
    }
}

// Nothing to flush: every byte is already in out.
void flushBytes(png_structp) {}

// Must not return; png_longjmp jumps back to the setjmp in writePng.
[[noreturn]] void onError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

struct PngPlan {
    int colourType;
    int bitDepth;
    PackLayout layout;
    std::vector<png_color> palette;  // palette images only
    std::vector<png_byte> alphas;    // palette alpha, when the palette has it
};

PngPlan planFor(const BitmapObject& image) {
    switch (image.format()) {
    case PixelFormat8bppIndexed: {
        PngPlan plan{PNG_COLOR_TYPE_PALETTE, 8, {1, 8, true, false}, {}, {}};
        std::vector<ARGB> colours = image.palette();
        // Every index in the pixels must name a palette entry: with 4 entries and a largest index
        // of 9, the palette grows to 10, and the new entries are opaque black.
        colours.resize(std::max<size_t>(colours.size(), usedIndices(image)), 0xff000000u);
        for (ARGB c : colours)
            plan.palette.push_back({png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
        // Palette alpha counts only when the palette says so (a grey ramp carries alpha 0).
        if (image.paletteFlags() & PaletteFlagsHasAlpha)
            for (ARGB c : colours)
                plan.alphas.push_back(png_byte(c >> 24));
        return plan;
    }
    // These layouts are big-endian, the order in which PNG stores 16-bit samples, and the grey
    // layout takes the luminance.
    case PixelFormat16bppGrayScale: return {PNG_COLOR_TYPE_GRAY, 16, {1, 16, true, false}, {}, {}};
    case PixelFormat32bppARGB: return {PNG_COLOR_TYPE_RGBA, 8, {4, 8, true, false}, {}, {}};
    case PixelFormat48bppRGB: return {PNG_COLOR_TYPE_RGB, 16, {3, 16, true, false}, {}, {}};
    case PixelFormat64bppARGB: return {PNG_COLOR_TYPE_RGBA, 16, {4, 16, true, false}, {}, {}};
    // 24bppRGB and 32bppRGB both land here; the padding byte of the latter is not written.
    default: return {PNG_COLOR_TYPE_RGB, 8, {3, 8, true, false}, {}, {}};
    }
}

// Only plain data lives in this frame: libpng leaves it by longjmp on any error.
bool writePng(png_structp png, png_infop info, const BitmapObject& image, const PngPlan& plan,
              RowPacker& packer, PngTarget* target) {
    // Any png_error comes back here through onError and gives false.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, target, writeBytes, flushBytes);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), plan.bitDepth,
                 plan.colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!plan.palette.empty())
        png_set_PLTE(png, info, plan.palette.data(), int(plan.palette.size()));
    // tRNS gives one alpha value per palette entry, in palette order.
    if (!plan.alphas.empty())
        png_set_tRNS(png, info, plan.alphas.data(), int(plan.alphas.size()), nullptr);
    // pHYs records the resolution in pixels per metre.
    png_set_pHYs(png, info, DefaultPixelsPerMetre, DefaultPixelsPerMetre, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // Palette rows need no packing, because the bitmap's index bytes are already 8-bit PNG
    // samples.
    const bool indices = image.format() == PixelFormat8bppIndexed;
    for (int y = 0; y < image.height(); ++y) {
        // libpng takes a non-const row but does not write to it.
        png_bytep row = indices ? const_cast<png_bytep>(image.row(y)) : packer.row(y);
        png_write_row(png, row);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

Status encodePng(const BitmapObject& image, FileBytes* out) {
    const PngPlan plan = planFor(image);
    RowPacker packer(image, plan.layout);
    out->clear();
    PngTarget target{out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!png)
        return OutOfMemory;
    png_infop info = png_create_info_struct(png);
    // A missing info struct skips writing; failures inside libpng come back as false.
    bool written = info && writePng(png, info, image, plan, packer, &target);
    // Frees both structs whether or not writing finished, and accepts a null info.
    png_destroy_write_struct(&png, &info);
    if (written)
        return Ok;
    // OutOfMemory when either an append or the info struct failed; any other libpng error gives
    // GenericError.
    return target.outOfMemory || !info ? OutOfMemory : GenericError;
}

}  // namespace gdiplus
