/*
 * Decodes PNG, TIFF, JPEG and GIF files into DecodedImage with libpng, libtiff, libjpeg and
 * giflib. A reader returns an empty DecodedImage when the file cannot be opened or decoded, or has
 * a layout it does not handle. Otherwise it fills width, height and one 0xAARRGGBB word per pixel.
 */
#include "ImageReaders.h"

#include <cstdio>
#include <csetjmp>
#include <memory>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>

// libpng's simplified interface converts any PNG to the format asked for. A row stride of 0 asks
// for tightly packed rows.
DecodedImage readPng(const std::string& path) {
    DecodedImage out;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return out;
    image.format = PNG_FORMAT_BGRA;  // little-endian words of 0xAARRGGBB
    // The product is taken in size_t so large dimensions do not overflow an int.
    std::vector<uint32_t> pixels((size_t)image.width * image.height);
    // On success libpng frees its read state itself. Only the failure path calls png_image_free.
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return out;
    }
    out.width = (int)image.width;
    out.height = (int)image.height;
    out.argb = std::move(pixels);
    return out;
}

// Scan lines as stored: the RGBA interface of libtiff would premultiply unassociated alpha.
DecodedImage readTiff(const std::string& path) {
    DecodedImage out;
    // A null handler turns off libtiff's warning output.
    TIFFSetWarningHandler(nullptr);
    std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!tif)
        return out;
    uint32_t w = 0, h = 0;
    uint16_t samples = 0, bits = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    // Defaulted getters supply libtiff's defaults for absent tags. Width and height stay 0 if
    // absent, which yields an image with no pixels.
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif.get(), TIFFTAG_PLANARCONFIG, &planar);
    // Only 8-bit interleaved RGB or RGBA is read.
    if (bits != 8 || (samples != 3 && samples != 4) || planar != PLANARCONFIG_CONTIG)
        return out;
    std::vector<uint8_t> line(TIFFScanlineSize(tif.get()));
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < h; ++y) {
        // A read error mid-image returns an empty result, dropping the rows already decoded.
        if (TIFFReadScanline(tif.get(), line.data(), y, 0) < 0)
            return out;
        for (uint32_t x = 0; x < w; ++x) {
            const uint8_t* p = &line[(size_t)x * samples];
            // Three-sample pixels get opaque alpha. A fourth sample is used as alpha just as
            // stored.
            uint32_t alpha = samples == 4 ? p[3] : 0xFF;
            pixels.push_back(alpha << 24 | (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]);
        }
    }
    out.width = (int)w;
    out.height = (int)h;
    out.argb = std::move(pixels);
    return out;
}

namespace {
// The libjpeg error manager comes first, so the error pointer libjpeg hands back can be cast to
// the whole struct to reach the jump buffer.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
// Replaces libjpeg's default error exit, which ends the process, with a jump back into readJpeg.
void jpegFail(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
}  // namespace

DecodedImage readJpeg(const std::string& path) {
    DecodedImage out;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return out;
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = jpegFail;
    std::vector<uint8_t> row;
    std::vector<uint32_t> pixels;
    // Any libjpeg error after this point returns here with a non-zero value. This path destroys
    // the decompressor, closes the file and returns the empty result.
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        fclose(file);
        return out;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Requests RGB output so each row holds three samples a pixel, which the row buffer size
    // relies on.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    row.resize((size_t)info.output_width * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (size_t x = 0; x < info.output_width; ++x)
            pixels.push_back(0xFF000000u | (uint32_t)row[3 * x] << 16 |
                             (uint32_t)row[3 * x + 1] << 8 | row[3 * x + 2]);
    }
    out.width = (int)info.output_width;
    out.height = (int)info.output_height;
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    fclose(file);
    out.argb = std::move(pixels);
    return out;
}

DecodedImage readGif(const std::string& path) {
    DecodedImage out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif)
        return out;
    // Only the first frame is read, and only when it has a colour map and covers the whole logical
    // screen.
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0) {
        const SavedImage& frame = gif->SavedImages[0];
        const ColorMapObject* map =
            frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
        int w = frame.ImageDesc.Width, h = frame.ImageDesc.Height;
        if (map && w == gif->SWidth && h == gif->SHeight) {
            out.argb.reserve((size_t)w * h);
            for (size_t i = 0; i < (size_t)w * h; ++i) {
                int index = frame.RasterBits[i];
                // An index past the map's size yields black.
                GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{};
                out.argb.push_back(0xFF000000u | (uint32_t)c.Red << 16 | (uint32_t)c.Green << 8 |
                                   c.Blue);
            }
            out.width = w;
            out.height = h;
        }
    }
    // Closing also frees the frames that DGifSlurp read.
    DGifCloseFile(gif, &error);
    return out;
}
