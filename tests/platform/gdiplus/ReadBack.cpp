/*
 * Decodes saved files with each format's own library, or by hand for BMP, into a Decoded holding
 * width, height, channels, stored bit depth and samples with the top row first. When a file can't
 * be opened or decoded, a reader returns with ok false, and fields filled before the failure stay
 * as they were. Indexed pictures go through expand, so they come back as three RGB samples per
 * pixel. libpng and libjpeg report errors by longjmp, so their decoding sits in pngRows and
 * jpegRows, where setjmp turns an error into false. The callers free the library state afterwards
 * either way.
 */
#include "ReadBack.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

// Lets File close the stream on every return path, early ones included.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Installed for both errors and warnings so that libtiff prints nothing.
void silentTiff(const char*, const char*, va_list) {}

// Palette pictures expand to RGB through their colour map.
void expand(Decoded* d, const std::vector<uint8_t>& indices,
            const std::vector<std::array<uint16_t, 3>>& map) {
    // Appends three samples per index to whatever samples already holds; an index past the end of
    // the map reads as 0xffff in every channel.
    d->channels = 3;
    for (uint8_t i : indices)
        for (int c = 0; c < 3; ++c)
            d->samples.push_back(i < map.size() ? map[i][size_t(c)] : 0xffff);
}

}  // namespace

namespace {

// Plain data only in the frames that libpng and libjpeg leave by longjmp.
bool pngRows(png_structp png, png_infop info, FILE* f, Decoded* d) {
    // A libpng error jumps back here, and the read counts as failed.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, f);
    // PNG_TRANSFORM_EXPAND turns palette pictures into RGB, grey below 8 bits into 8 bits and a
    // transparency chunk into alpha, so channels and bits describe the expanded rows.
    png_read_png(png, info, PNG_TRANSFORM_EXPAND, nullptr);
    d->width = int(png_get_image_width(png, info));
    d->height = int(png_get_image_height(png, info));
    d->channels = png_get_channels(png, info);
    d->bits = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    // PNG stores 16-bit samples big-endian: the bytes 0x12 0x34 give 0x1234.
    for (int y = 0; y < d->height; ++y)
        for (int i = 0; i < d->width * d->channels; ++i)
            d->samples.push_back(d->bits == 16 ? uint16_t(rows[y][2 * i] << 8 | rows[y][2 * i + 1])
                                               : rows[y][i]);
    return true;
}

// jpegFail casts err back to JpegErrors, so base must stay the first member.
struct JpegErrors {
    jpeg_error_mgr base;
    jmp_buf escape;
};

[[noreturn]] void jpegFail(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

bool jpegRows(jpeg_decompress_struct* cinfo, JpegErrors* errors, FILE* f, Decoded* d) {
    // libjpeg errors arrive here through jpegFail and make the read fail.
    if (setjmp(errors->escape))
        return false;
    jpeg_create_decompress(cinfo);
    jpeg_stdio_src(cinfo, f);
    jpeg_read_header(cinfo, TRUE);
    jpeg_start_decompress(cinfo);
    d->width = int(cinfo->output_width);
    d->height = int(cinfo->output_height);
    d->channels = cinfo->output_components;
    d->bits = 8;
    // The row buffer below holds 4096 pixels of three samples, so wider pictures are refused once
    // the header is known.
    if (d->width > 4096)
        return false;
    d->samples.resize(size_t(d->width) * size_t(d->height) * size_t(d->channels));
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPLE row[4096 * 3];
        JSAMPROW p = row;
        // Start of the scanline about to be read; jpeg_read_scanlines then advances
        // output_scanline.
        size_t at = size_t(cinfo->output_scanline) * size_t(d->width) * size_t(d->channels);
        jpeg_read_scanlines(cinfo, &p, 1);
        for (size_t i = 0; i < size_t(d->width) * size_t(d->channels); ++i)
            d->samples[at + i] = row[i];
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

Decoded readPng(const std::string& path) {
    Decoded d;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return d;
    // With no error handlers passed, libpng's default handling jumps to png_jmpbuf, which pngRows
    // sets.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    d.ok = pngRows(png, info, f.get(), &d);
    png_destroy_read_struct(&png, &info, nullptr);
    return d;
}

// Pictures up to 4096 pixels wide.
Decoded readJpeg(const std::string& path) {
    Decoded d;
    File f(std::fopen(path.c_str(), "rb"));
    if (!f)
        return d;
    jpeg_decompress_struct cinfo{};
    JpegErrors errors{};
    // Keeps the standard handlers and replaces only error_exit, so an error longjmps instead of
    // ending the process.
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = jpegFail;
    d.ok = jpegRows(&cinfo, &errors, f.get(), &d);
    // Runs whether or not jpegRows succeeded.
    jpeg_destroy_decompress(&cinfo);
    return d;
}

Decoded readGif(const std::string& path) {
    Decoded d;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return d;
    // Only the first frame is read.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage& image = gif->SavedImages[0];
        // The frame's own colour map takes precedence over the global screen map.
        const ColorMapObject* map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        d.width = image.ImageDesc.Width;
        d.height = image.ImageDesc.Height;
        d.bits = 8;
        std::vector<std::array<uint16_t, 3>> colours;
        for (int i = 0; map && i < map->ColorCount; ++i)
            colours.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
        // RasterBits holds one index byte per pixel.
        std::vector<uint8_t> indices(image.RasterBits,
                                     image.RasterBits + size_t(d.width) * size_t(d.height));
        expand(&d, indices, colours);
        // Without any colour map every sample is 0xffff and the read fails.
        d.ok = map != nullptr;
    }
    DGifCloseFile(gif, &error);
    return d;
}

Decoded readTiff(const std::string& path) {
    Decoded d;
    // These handlers are process-wide and stay installed after the call.
    TIFFSetErrorHandler(silentTiff);
    TIFFSetWarningHandler(silentTiff);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return d;
    uint32_t w = 0, h = 0;
    uint16_t bits = 0, spp = 0, photometric = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
    // The defaulted reads give TIFF's defaults when the tags are absent; photometric stays 0 if
    // its tag is missing.
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
    d.width = int(w);
    d.height = int(h);
    d.bits = bits;
    d.channels = spp;
    std::vector<uint8_t> row(size_t(TIFFScanlineSize(tif)));
    std::vector<uint8_t> indices;
    bool ok = true;
    for (uint32_t y = 0; ok && y < h; ++y) {
        ok = TIFFReadScanline(tif, row.data(), y, 0) == 1;
        for (uint32_t i = 0; ok && i < w * spp; ++i) {
            // libtiff hands 16-bit samples over in host byte order, so they are read as whole
            // uint16 values.
            uint16_t v = bits == 16 ? reinterpret_cast<const uint16_t*>(row.data())[i] : row[i];
            // Palette indices are kept apart and expanded once the colour map is known; d.samples
            // stays empty for them.
            if (photometric == PHOTOMETRIC_PALETTE)
                indices.push_back(uint8_t(v));
            else
                d.samples.push_back(v);
        }
    }
    if (photometric == PHOTOMETRIC_PALETTE) {
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        ok = ok && TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b);
        std::vector<std::array<uint16_t, 3>> colours;
        // TIFF colour maps hold 16-bit values, and the top byte gives 8 bits (0xffff becomes
        // 0xff); 256 entries cover 8-bit indices.
        for (int i = 0; ok && i < 256; ++i)
            colours.push_back({uint16_t(r[i] >> 8), uint16_t(g[i] >> 8), uint16_t(b[i] >> 8)});
        expand(&d, indices, colours);
    }
    TIFFClose(tif);
    d.ok = ok;
    return d;
}

Decoded readBmp(const std::string& path) {
    Decoded d;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Little-endian fields: the bytes 0x2f 0x00 read as 47.
    auto u16 = [&](size_t o) { return uint32_t(f[o] | f[o + 1] << 8); };
    auto u32 = [&](size_t o) { return u16(o) | u16(o + 2) << 16; };
    // The size field at offset 2 must equal the real file length.
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || u32(2) != f.size())
        return d;
    // Offsets into the 14-byte file header and the info header after it: pixel data offset at 10,
    // info header size at 14, bit count at 28, palette entry count at 46.
    const uint32_t offBits = u32(10), headerSize = u32(14), bits = u16(28), used = u32(46);
    d.width = int(u32(18));
    d.height = int(u32(22));  // bottom-up files only
    d.bits = 8;
    // At 24 bits, 47 pixels make 141 bytes, padded to 144; at 32 bits they make 188.
    const size_t stride = (size_t(d.width) * bits / 8 + 3) & ~size_t(3);
    // The pixel data must run exactly to the end of the file.
    if (offBits + stride * size_t(d.height) != f.size())
        return d;
    std::vector<std::array<uint16_t, 3>> colours;
    for (uint32_t i = 0; i < used; ++i) {
        // The palette follows the info header, each entry stored as B, G, R and a fourth byte.
        size_t o = 14 + headerSize + 4 * i;
        colours.push_back({f[o + 2], f[o + 1], f[o]});
    }
    std::vector<uint8_t> indices;
    d.channels = bits == 32 ? 4 : 3;
    for (int y = 0; y < d.height; ++y) {
        // File row d.height-1-y holds picture row y.
        const uint8_t* row = f.data() + offBits + stride * size_t(d.height - 1 - y);
        for (int x = 0; x < d.width; ++x) {
            if (bits == 8) {
                indices.push_back(row[x]);
                continue;
            }
            const uint8_t* p = row + x * int(bits / 8);
            // Stored as B G R (A) and emitted as R G B (A).
            d.samples.insert(d.samples.end(), {p[2], p[1], p[0]});
            if (bits == 32)
                d.samples.push_back(p[3]);
        }
    }
    if (bits == 8)
        expand(&d, indices, colours);
    // Other bit depths leave the samples unfilled and fail here.
    d.ok = bits == 8 || bits == 24 || bits == 32;
    return d;
}
