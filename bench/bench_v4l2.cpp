// The V4L2 camera's cost per frame for a 1080p MJPEG webcam: the decode of a recorded frame
// into the bottom-up B,G,R frame on the capture thread, and the capture filter's copy
// downstream. Compare with BM_FrameMemcpy; the budget is a quarter of a 30 fps frame
// interval (8 ms). The Libv4lconvert variant is the path libv4l2's own conversion would
// take (decode inside VIDIOC_DQBUF, then the bottom-up copy), for reference.
#include <benchmark/benchmark.h>
#include <libv4l-plugin.h>
#include <libv4lconvert.h>
#include <linux/videodev2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "WebcamJpeg.h"
#include "bench_common.h"
#include "dshow/sources/FrameLayout.h"
#include "dshow/sources/V4L2MjpegDecoder.h"

using dshow::sources::V4L2MjpegDecoder;

namespace {

// The busy picture as a webcam sees it: its per-pixel noise (far above a webcam's, whose
// processing removes most of it) softened by a 3 x 3 box, as lens and denoising would.
benchimage::BusyImage webcamPicture() {
    const benchimage::BusyImage& busy = benchimage::busyImage1080p();
    benchimage::BusyImage picture = busy;
    for (int y = 1; y + 1 < busy.height; ++y) {
        for (int x = 3; x + 3 < busy.width * 3; ++x) {
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -3; dx <= 3; dx += 3)
                    sum += busy.pixels[size_t(y + dy) * size_t(busy.stride) + size_t(x + dx)];
            picture.pixels[size_t(y) * size_t(busy.stride) + size_t(x)] = uint8_t(sum / 9);
        }
    }
    return picture;
}

// No device stands behind the recording: libv4lconvert's queries see a plain capture node
// with no controls.
int recordedDeviceIoctl(void*, int, unsigned long request, void* arg) {
    if (request == VIDIOC_QUERYCAP) {
        auto* cap = static_cast<v4l2_capability*>(arg);
        *cap = {};
        std::strcpy(reinterpret_cast<char*>(cap->driver), "uvcvideo");
        std::strcpy(reinterpret_cast<char*>(cap->card), "Recorded Webcam");
        cap->capabilities = cap->device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
        return 0;
    }
    errno = EINVAL;
    return -1;
}

v4l2_format pixFormat(__u32 pixelformat, __u32 width, __u32 height, __u32 bytesPerLine,
                      __u32 size) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix = {width, height, pixelformat, V4L2_FIELD_NONE, bytesPerLine, size, 0, 0, 0, 0, 0, 0};
    return f;
}

void BM_V4L2Mjpeg1080pFrame(benchmark::State& state) {
    const benchimage::BusyImage image = webcamPicture();
    const std::vector<BYTE> jpeg =
        webcamJpeg(image.pixels.data(), image.width, image.height, size_t(image.stride));
    V4L2MjpegDecoder decoder;
    std::vector<BYTE> frame(dshow::sources::frameBytes(image.width, image.height));
    std::vector<BYTE> downstream(frame.size());
    for (auto _ : state) {
        if (!decoder.decode(jpeg.data(), jpeg.size(), image.width, image.height, frame.data())) {
            state.SkipWithError("the recorded frame did not decode");
            return;
        }
        std::memcpy(downstream.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
    state.counters["jpeg_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_V4L2Mjpeg1080pFrame)->Unit(benchmark::kMillisecond);

void BM_V4L2Mjpeg1080pFrameLibv4lconvert(benchmark::State& state) {
    const benchimage::BusyImage image = webcamPicture();
    const std::vector<BYTE> jpeg =
        webcamJpeg(image.pixels.data(), image.width, image.height, size_t(image.stride));
    const auto width = static_cast<__u32>(image.width), height = static_cast<__u32>(image.height);
    v4l2_format src =
        pixFormat(V4L2_PIX_FMT_MJPEG, width, height, 0, static_cast<__u32>(jpeg.size()));
    v4l2_format dst = pixFormat(V4L2_PIX_FMT_BGR24, width, height, width * 3, width * height * 3);
    static const libv4l_dev_ops recorded = {nullptr, nullptr, recordedDeviceIoctl,
                                            nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr};
    std::unique_ptr<v4lconvert_data, void (*)(v4lconvert_data*)> convert(
        v4lconvert_create_with_dev_ops(-1, nullptr, &recorded), v4lconvert_destroy);
    if (!convert) {
        state.SkipWithError("libv4lconvert unavailable");
        return;
    }
    std::vector<uint8_t> decoded(dst.fmt.pix.sizeimage);
    std::vector<BYTE> frame(dshow::sources::frameBytes(image.width, image.height));
    std::vector<BYTE> downstream(frame.size());
    for (auto _ : state) {
        if (v4lconvert_convert(convert.get(), &src, &dst, const_cast<uint8_t*>(jpeg.data()),
                               static_cast<int>(jpeg.size()), decoded.data(),
                               static_cast<int>(decoded.size())) < 0) {
            state.SkipWithError(v4lconvert_get_error_message(convert.get()));
            return;
        }
        dshow::sources::copyTopDownToFrame(decoded.data(), width * 3, image.width, image.height,
                                           frame.data());
        std::memcpy(downstream.data(), frame.data(), frame.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_V4L2Mjpeg1080pFrameLibv4lconvert)->Unit(benchmark::kMillisecond);

}  // namespace
