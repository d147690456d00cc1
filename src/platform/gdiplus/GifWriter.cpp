// GIF89a through giflib: 8-bit indexed keeps its palette, grey 16-bit becomes 256 grey
// levels, every other picture is quantised to 256 colours.
#include "ColorQuantizer.h"
#include "ImageWriters.h"
#include "RowPacker.h"

#include <gif_lib.h>

#include <algorithm>
#include <memory>

using namespace Gdiplus;

namespace gdiplus {

namespace {

struct GifTarget {
    FileBytes* out;
    bool outOfMemory = false;
};

int writeBytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* target = static_cast<GifTarget*>(gif->UserData);
    try {
        target->out->insert(target->out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        target->outOfMemory = true;
        return 0;  // a short write makes giflib fail the call
    }
    return length;
}

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// A colour map of the next power of two of at least entries colours (2 to 256).
ColourMap makeColourMap(const std::vector<ARGB>& palette, unsigned entries) {
    int size = 2;
    while (size < int(entries) && size < 256)
        size *= 2;
    std::vector<GifColorType> colours(size_t(size), GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size() && i < colours.size(); ++i)
        colours[i] = {GifByteType(palette[i] >> 16), GifByteType(palette[i] >> 8),
                      GifByteType(palette[i])};
    return ColourMap(GifMakeMapObject(size, colours.data()));
}

// The picture as palette and one index per pixel.
IndexedPicture indexedPicture(const BitmapObject& image) {
    if (image.format() != PixelFormat8bppIndexed && image.format() != PixelFormat16bppGrayScale)
        return quantize(image);
    IndexedPicture picture;
    const size_t w = size_t(image.width());
    picture.indices.resize(w * size_t(image.height()));
    if (image.format() == PixelFormat8bppIndexed) {
        picture.palette = image.palette();
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(image.row(y), w, picture.indices.begin() + ptrdiff_t(w) * y);
    } else {
        for (ARGB i = 0; i < 256; ++i)
            picture.palette.push_back(0xff000000u | i << 16 | i << 8 | i);
        RowPacker grey(image, {1, 8, false, false});
        for (int y = 0; y < image.height(); ++y)
            std::copy_n(grey.row(y), w, picture.indices.begin() + ptrdiff_t(w) * y);
    }
    return picture;
}

}  // namespace

Status encodeGif(const BitmapObject& image, FileBytes* out) {
    if (image.width() > 0xffff || image.height() > 0xffff)
        return ValueOverflow;  // GIF sizes are 16-bit
    IndexedPicture picture = indexedPicture(image);
    unsigned entries = unsigned(picture.palette.size());
    for (uint8_t index : picture.indices)
        entries = std::max(entries, unsigned(index) + 1);
    ColourMap map = makeColourMap(picture.palette, entries);
    if (!map)
        return OutOfMemory;

    out->clear();
    GifTarget target{out};
    int error = 0;
    GifFileType* gif = EGifOpen(&target, writeBytes, &error);
    if (!gif)
        return OutOfMemory;
    EGifSetGifVersion(gif, true);
    bool ok =
        EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map.get()) != GIF_ERROR &&
        EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr) != GIF_ERROR;
    for (int y = 0; ok && y < image.height(); ++y) {
        GifPixelType* row = picture.indices.data() + size_t(image.width()) * size_t(y);
        ok = EGifPutLine(gif, row, image.width()) != GIF_ERROR;
    }
    // Closing writes the trailer and frees gif in every case.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    if (ok)
        return Ok;
    return target.outOfMemory ? OutOfMemory : GenericError;
}

}  // namespace gdiplus
