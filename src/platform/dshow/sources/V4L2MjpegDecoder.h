// Decodes the Motion-JPEG frames of a webcam with libjpeg-turbo straight into a bottom-up
// B,G,R frame, without the intermediate top-down image libv4l2's conversion would make.
#pragma once

#include <cstddef>
#include <memory>

#include "kernel/WinTypes.h"

namespace dshow::sources {

class V4L2MjpegDecoder {
public:
    V4L2MjpegDecoder();
    ~V4L2MjpegDecoder();
    V4L2MjpegDecoder(const V4L2MjpegDecoder&) = delete;
    V4L2MjpegDecoder& operator=(const V4L2MjpegDecoder&) = delete;

    // Decodes one frame into frame (height rows of frameStride(width) bytes; the
    // padding bytes are left as they are). False, with the frame partly written, when the
    // data is no complete JPEG picture of exactly width x height. One thread at a time.
    bool decode(const BYTE* data, size_t size, LONG width, LONG height, BYTE* frame);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace dshow::sources
