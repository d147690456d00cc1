#include "V4L2MjpegDecoder.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <csetjmp>

#include <jpeglib.h>
#include <jerror.h>

#include "FrameLayout.h"

namespace dshow::sources {

// libjpeg reports errors through error_exit, which must not return: it jumps back to the
// decode call. Only plain C data lives between the setjmp and the jump.
struct V4L2MjpegDecoder::State {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr error{};
    std::jmp_buf failed;
    int warnings = 0;
};

namespace {

void jumpBack(j_common_ptr cinfo) {
    auto* state = static_cast<std::jmp_buf*>(cinfo->client_data);
    std::longjmp(*state, 1);
}

// A frame whose coded data ends before the picture does is damaged. Other warnings leave a
// whole picture: stray bytes some webcams add between markers, and the end of the data
// without the end-of-image marker, which some webcams never send. None is printed.
void countWarning(j_common_ptr cinfo, int level) {
    if (level < 0 && cinfo->err->msg_code == JWRN_HIT_MARKER)
        ++cinfo->err->num_warnings;
}

}  // namespace

V4L2MjpegDecoder::V4L2MjpegDecoder() : m_state(std::make_unique<State>()) {
    State& s = *m_state;
    s.cinfo.err = jpeg_std_error(&s.error);
    s.error.error_exit = jumpBack;
    s.error.emit_message = countWarning;
    s.cinfo.client_data = &s.failed;
    jpeg_create_decompress(&s.cinfo);
}

V4L2MjpegDecoder::~V4L2MjpegDecoder() {
    jpeg_destroy_decompress(&m_state->cinfo);
}

bool V4L2MjpegDecoder::decode(const BYTE* data, size_t size, LONG width, LONG height, BYTE* frame) {
    jpeg_decompress_struct& cinfo = m_state->cinfo;
    // libjpeg keeps the tables a frame defines for the frames after it. Webcams leave the
    // standard Huffman tables out, so a frame that defined its own (a damaged one, say)
    // would spoil every later frame: each frame starts from a new object (err and
    // client_data survive this).
    jpeg_destroy_decompress(&cinfo);
    jpeg_create_decompress(&cinfo);
    if (setjmp(m_state->failed)) {
        jpeg_abort_decompress(&cinfo);
        return false;
    }
    m_state->error.num_warnings = 0;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        cinfo.image_width != static_cast<JDIMENSION>(width) ||
        cinfo.image_height != static_cast<JDIMENSION>(height)) {
        jpeg_abort_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = JCS_EXT_BGR;
    // Chroma is upsampled and converted in one merged pass; luminance, which the focus
    // measures read, is exact either way.
    cinfo.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&cinfo);
    const size_t stride = static_cast<size_t>(frameStride(width));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row =
            frame +
            static_cast<size_t>(height - 1 - static_cast<LONG>(cinfo.output_scanline)) * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    return m_state->error.num_warnings == 0;
}

}  // namespace dshow::sources
