// JPEG through libjpeg-turbo: grey pictures as one component, everything else as RGB;
// alpha is dropped and 16-bit samples are narrowed to 8.
#include "ImageWriters.h"
#include "RowPacker.h"

#include <cstdio>
#include <cstdlib>
#include <csetjmp>
#include <memory>

#include <jpeglib.h>

using namespace Gdiplus;

namespace gdiplus {

namespace {

struct JpegErrors {
    jpeg_error_mgr base;  // first, so that the library's pointer is ours too
    jmp_buf escape;
};

[[noreturn]] void onError(j_common_ptr info) {
    longjmp(reinterpret_cast<JpegErrors*>(info->err)->escape, 1);
}

void onMessage(j_common_ptr, int) {}

bool isGrey(const BitmapObject& image) {
    return image.format() == PixelFormat16bppGrayScale ||
           (image.format() == PixelFormat8bppIndexed && isGreyRamp(image.palette()));
}

// Only plain data lives in this frame: the library leaves it by longjmp on any error.
bool writeJpeg(jpeg_compress_struct* cinfo, JpegErrors* errors, const BitmapObject& image,
               int quality, RowPacker& packer, unsigned char** buffer, unsigned long* size) {
    if (setjmp(errors->escape))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, buffer, size);
    cinfo->image_width = JDIMENSION(image.width());
    cinfo->image_height = JDIMENSION(image.height());
    const bool grey = isGrey(image);
    cinfo->input_components = grey ? 1 : 3;
    cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    cinfo->density_unit = 1;  // dots per inch
    cinfo->X_density = DefaultDpi;
    cinfo->Y_density = DefaultDpi;
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height) {
        JSAMPROW row = packer.row(int(cinfo->next_scanline));
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

}  // namespace

Status encodeJpeg(const BitmapObject& image, int quality, FileBytes* out) {
    RowPacker packer(image, {isGrey(image) ? 1 : 3, 8, false, false});
    jpeg_compress_struct cinfo{};
    JpegErrors errors{};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    unsigned char* buffer = nullptr;  // the library's; freed here whatever happens
    unsigned long size = 0;
    bool written = writeJpeg(&cinfo, &errors, image, quality, packer, &buffer, &size);
    jpeg_destroy_compress(&cinfo);
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
    if (!written)
        return GenericError;
    out->assign(buffer, buffer + size);
    return Ok;
}

}  // namespace gdiplus
