// TIFF through libtiff, LZW-compressed: grey and palette pictures with one sample, colour
// with three, alpha as a fourth unassociated sample; 16-bit formats keep 16 bits.
#include "ImageWriters.h"
#include "RowPacker.h"

#include <tiffio.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Gdiplus;

namespace gdiplus {

namespace {

// A growable in-memory file for libtiff, which seeks back to patch offsets.
struct MemoryFile {
    // The buffer that libtiff writes into; pos is the offset of the next read or write, and
    // seekProc can move it anywhere.
    FileBytes* bytes;
    toff_t pos = 0;
    // Set when growing the buffer fails, so encodeTiff can report OutOfMemory rather than
    // GenericError.
    bool outOfMemory = false;
};

MemoryFile* memoryFile(thandle_t h) {
    return static_cast<MemoryFile*>(h);
}

tmsize_t readProc(thandle_t h, void* data, tmsize_t size) {
    MemoryFile* f = memoryFile(h);
    // A read at or past the end gives 0 bytes; otherwise the read stops at the end of the data.
    if (f->pos >= f->bytes->size())
        return 0;
    size_t n = std::min<size_t>(size_t(size), f->bytes->size() - size_t(f->pos));
    std::memcpy(data, f->bytes->data() + f->pos, n);
    f->pos += n;
    return tmsize_t(n);
}

tmsize_t writeProc(thandle_t h, void* data, tmsize_t size) {
    MemoryFile* f = memoryFile(h);
    try {
        // A write past the current end first grows the buffer to pos + size.
        if (f->pos + size_t(size) > f->bytes->size())
            f->bytes->resize(size_t(f->pos) + size_t(size));
    } catch (const std::bad_alloc&) {
        f->outOfMemory = true;
        // -1 tells libtiff that the write failed.
        return -1;
    }
    std::memcpy(f->bytes->data() + f->pos, data, size_t(size));
    f->pos += toff_t(size);
    return size;
}

toff_t seekProc(thandle_t h, toff_t offset, int whence) {
    MemoryFile* f = memoryFile(h);
    // SEEK_SET counts from 0, SEEK_CUR from pos and SEEK_END from the size; SEEK_END with offset 0
    // moves pos to the size.
    toff_t base = whence == SEEK_CUR ? f->pos : whence == SEEK_END ? f->bytes->size() : 0;
    f->pos = base + offset;
    return f->pos;
}

int closeProc(thandle_t) {
    return 0;
}
toff_t sizeProc(thandle_t h) {
    return memoryFile(h)->bytes->size();
}
// Returning 0 means there is no mapping, so libtiff reads through readProc.
int mapProc(thandle_t, void**, toff_t*) {
    return 0;
}
void unmapProc(thandle_t, void*, toff_t) {}

// Messages are dropped; failures come back through the results of the calls.
int quietHandler(TIFF*, void*, const char*, const char*, va_list) {
    // A non-zero result marks the message as handled, so libtiff's global handlers are not called.
    return 1;
}

struct TiffPlan {
    uint16_t photometric;
    uint16_t bits;
    uint16_t samples;
    bool indices;  // rows are the bitmap's own palette indices
};

TiffPlan planFor(const BitmapObject& image) {
    switch (image.format()) {
    case PixelFormat8bppIndexed:
        // The indices of a grey-ramp palette are grey levels, so they are stored as 8-bit
        // min-is-black grey with no colour map.
        if (isGreyRamp(image.palette()))
            return {PHOTOMETRIC_MINISBLACK, 8, 1, true};
        return {PHOTOMETRIC_PALETTE, 8, 1, true};
    case PixelFormat16bppGrayScale: return {PHOTOMETRIC_MINISBLACK, 16, 1, false};
    case PixelFormat32bppARGB: return {PHOTOMETRIC_RGB, 8, 4, false};
    case PixelFormat48bppRGB: return {PHOTOMETRIC_RGB, 16, 3, false};
    case PixelFormat64bppARGB: return {PHOTOMETRIC_RGB, 16, 4, false};
    // 24bppRGB and 32bppRGB land here as three 8-bit samples.
    default: return {PHOTOMETRIC_RGB, 8, 3, false};
    }
}

bool setFields(TIFF* tif, const BitmapObject& image, const TiffPlan& plan) {
    // Each field is set only if the ones before it succeeded; TIFFDefaultStripSize uses the width,
    // depth and samples set earlier, so it must come after them.
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width())) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height())) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, plan.bits) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, plan.samples) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, plan.photometric) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
              TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0)) &&
              TIFFSetField(tif, TIFFTAG_XRESOLUTION, double(DefaultDpi)) &&
              TIFFSetField(tif, TIFFTAG_YRESOLUTION, double(DefaultDpi)) &&
              TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (ok && plan.samples == 4) {
        const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};  // GDI+ alpha is not premultiplied
        ok = TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    if (ok && plan.photometric == PHOTOMETRIC_PALETTE) {
        // The colour map always has 2^8 entries; missing ones are black.
        uint16_t map[3][256] = {};
        const auto& palette = image.palette();
        for (size_t i = 0; i < palette.size() && i < 256; ++i) {
            // TIFF colour maps hold 16-bit values, so red 0xAB becomes 0xABAB.
            map[0][i] = widen8(uint8_t(palette[i] >> 16));
            map[1][i] = widen8(uint8_t(palette[i] >> 8));
            map[2][i] = widen8(uint8_t(palette[i]));
        }
        ok = TIFFSetField(tif, TIFFTAG_COLORMAP, map[0], map[1], map[2]);
    }
    return ok;
}

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsDeleter {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

}  // namespace

Status encodeTiff(const BitmapObject& image, FileBytes* out) {
    const TiffPlan plan = planFor(image);
    // Samples of 16 bits go in the byte order libtiff writes without swapping: the host's.
    const bool bigEndian = std::endian::native == std::endian::big;
    RowPacker packer(image, {plan.samples, plan.bits, bigEndian, false});
    // Palette rows are copied into this buffer before writing, one index byte per pixel.
    std::vector<uint8_t> indexRow(size_t(image.width()));

    out->clear();
    MemoryFile file{out};
    std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
    if (!options)
        return OutOfMemory;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietHandler, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tif(
        TIFFClientOpenExt("image", "w", &file, readProc, writeProc, seekProc, closeProc, sizeProc,
                          mapProc, unmapProc, options.get()));
    // A failed open caused by a failed allocation in writeProc is reported as OutOfMemory.
    if (!tif)
        return file.outOfMemory ? OutOfMemory : GenericError;
    bool ok = setFields(tif.get(), image, plan);
    // Stops at the first failed field or row, and ok then stays false.
    for (int y = 0; ok && y < image.height(); ++y) {
        // libtiff may change the row it is given, so it gets a copy of the indices.
        void* row = indexRow.data();
        if (plan.indices)
            std::copy_n(image.row(y), indexRow.size(), indexRow.begin());
        else
            row = packer.row(y);
        // Rows go in order, top first, each as row y of sample 0, since the samples are
        // interleaved.
        ok = TIFFWriteScanline(tif.get(), row, uint32_t(y), 0) == 1;
    }
    ok = ok && TIFFFlush(tif.get()) == 1;
    // Closing before the result is judged ends libtiff's use of file, so out and outOfMemory are
    // final.
    tif.reset();
    if (ok)
        return Ok;
    return file.outOfMemory ? OutOfMemory : GenericError;
}

}  // namespace gdiplus
