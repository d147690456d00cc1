// The V4L2 source's Motion-JPEG decoder on any bytes, for any frame size: it may refuse a
// frame, but it writes only inside the frame it was given. The input is the frame's width and
// height (two 16-bit values) followed by the frame's bytes.
#include <string_view>
#include <vector>

#include "FuzzInput.h"
#include "dshow/sources/FrameLayout.h"
#include "dshow/sources/V4L2MjpegDecoder.h"

using dshow::sources::V4L2MjpegDecoder;

namespace {

constexpr int64_t MaxFramePixels = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const LONG width = int16_t(in.u16()), height = int16_t(in.u16());
    if (int64_t(width) * height > MaxFramePixels)
        return 0;
    // Exactly the frame's bytes, so that a write past it is caught.
    const size_t frameBytes =
        width > 0 && height > 0 ? dshow::sources::frameBytes(width, height) : 0;
    std::vector<BYTE> first(frameBytes), second(frameBytes);
    const std::string_view bytes = in.rest();
    const auto* jpeg = reinterpret_cast<const BYTE*>(bytes.data());
    // The camera keeps one decoder from frame to frame: the same bytes decode the same way
    // after whatever the first decode left behind.
    V4L2MjpegDecoder decoder;
    const bool decoded =
        decoder.decode(jpeg, bytes.size(), width, height, frameBytes ? first.data() : nullptr);
    FUZZ_CHECK(decoder.decode(jpeg, bytes.size(), width, height,
                              frameBytes ? second.data() : nullptr) == decoded);
    if (decoded)
        FUZZ_CHECK(first == second);
    return 0;
}
