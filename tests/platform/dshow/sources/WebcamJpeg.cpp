/*
 * Compresses a B,G,R picture into an in-memory baseline JPEG with libjpeg. Rows are fed one at a
 * time into a buffer that libjpeg grows; the result is copied into the returned vector and the
 * buffer is freed. The tables argument picks standard Huffman tables, tables optimised for the
 * picture, or standard tables marked as already sent so the frame is written without them.
 */
#include "WebcamJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

std::vector<BYTE> webcamJpeg(const BYTE* bgr, int width, int height, size_t stride,
                             HuffmanTables tables) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr error{};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    // The extended BGR colour space lets libjpeg read the rows in their given byte order.
    cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    cinfo.comp_info[0].h_samp_factor = 2;  // 4:2:2, the usual webcam sampling
    cinfo.comp_info[0].v_samp_factor = 1;
    cinfo.optimize_coding = tables == HuffmanTables::Optimised;
    if (tables == HuffmanTables::Omitted) {
        for (JHUFF_TBL* table : {cinfo.dc_huff_tbl_ptrs[0], cinfo.dc_huff_tbl_ptrs[1],
                                 cinfo.ac_huff_tbl_ptrs[0], cinfo.ac_huff_tbl_ptrs[1]})
            table->sent_table = TRUE;
    }
    // Without "write all tables", a table marked as sent is left out of the frame.
    jpeg_start_compress(&cinfo, FALSE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg takes non-const rows but only reads them. The stride skips any padding between
        // rows.
        JSAMPROW row = const_cast<JSAMPROW>(bgr + size_t(cinfo.next_scanline) * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // The buffer was allocated with malloc by jpeg_mem_dest, so it is freed with free once it has
    // been copied.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(out, &std::free);
    return std::vector<BYTE>(out, out + size);
}
