// V4L2 cameras through the real libv4l2 and libv4lconvert, over a scripted kernel: their
// format emulation, size adjustment and messages are those the program meets on a machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sstream>
#include <thread>

#include "ScriptedKernel.h"
#include "WebcamJpeg.h"
#include "com/ComObject.h"
#include "dshow/CaptureDevices.h"
#include "dshow/sources/FrameLayout.h"
#include "dshow/sources/V4L2Camera.h"

using dshow::sources::systemV4L2Device;
using dshow::sources::V4L2Camera;
using dshow::sources::V4L2Device;

namespace {

using namespace std::chrono_literals;

// What a stream handed out: how many frames, the last one's size and its first pixel, and
// the reasons it ended with.
class Recorder {
public:
    CaptureSource::FrameCallback frames() {
        return [this](const BYTE* bits, LONG bytes, LONGLONG) {
            {
                std::lock_guard lock(m_lock);
                ++m_frames;
                m_bytes = bytes;
                m_pixel = {bits[0], bits[1], bits[2]};
            }
            m_changed.notify_all();
        };
    }
    CaptureSource::EndCallback ended() {
        return [this](HRESULT reason) {
            {
                std::lock_guard lock(m_lock);
                m_ends.push_back(reason);
            }
            m_changed.notify_all();
        };
    }
    int frameCount() {
        std::lock_guard lock(m_lock);
        return m_frames;
    }
    LONG bytes() {
        std::lock_guard lock(m_lock);
        return m_bytes;
    }
    std::vector<int> pixel() {  // B, G, R
        std::lock_guard lock(m_lock);
        return m_pixel;
    }
    // The reasons the stream ended with, once one came or after a while.
    std::vector<HRESULT> ends() {
        std::unique_lock lock(m_lock);
        m_changed.wait_for(lock, 10s, [this] { return !m_ends.empty(); });
        return m_ends;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_frames = 0;  // guarded by m_lock, as is everything below
    LONG m_bytes = 0;
    std::vector<int> m_pixel;
    std::vector<HRESULT> m_ends;
};

// Standard error, from construction until text() is read.
class CapturedStandardError {
public:
    CapturedStandardError() : m_file(std::tmpfile()) {
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~CapturedStandardError() {
        restore();
        std::fclose(m_file);
    }
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    std::string text() {
        restore();
        std::string text;
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    void restore() {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    std::FILE* m_file;
    int m_saved = -1;
};

std::vector<BYTE> jpegOf(int width, int height, BYTE blue, BYTE green, BYTE red) {
    std::vector<BYTE> picture;
    picture.reserve(size_t(width) * height * 3);
    for (int i = 0; i < width * height; ++i)
        picture.insert(picture.end(), {blue, green, red});
    return webcamJpeg(picture.data(), width, height, size_t(width) * 3, HuffmanTables::Omitted);
}

// A UVC webcam: Motion-JPEG up to 1920 x 1080 at 30 fps, YUYV at 5 fps.
ScriptedCamera hdWebcam() {
    ScriptedCamera camera;
    camera.card = "HD Webcam";
    const std::vector<std::pair<__u32, __u32>> sizes = {{640, 480}, {1280, 720}, {1920, 1080}};
    camera.formats = {{V4L2_PIX_FMT_MJPEG, sizes, {{1, 15}, {1, 30}}},
                      {V4L2_PIX_FMT_YUYV, sizes, {{1, 5}}}};
    return camera;
}

// Red in BT.601 Y'CbCr, and as B, G, R (libv4lconvert's arithmetic for the formats it converts
// differs a little).
constexpr BYTE RedY = 81, RedU = 90, RedV = 240;
const std::vector<int> Red = {0, 0, 255};

// What the capture pin's format page offers for source, as the operator reads it.
std::vector<std::string> formatPageChoices(const std::shared_ptr<CaptureSource>& source) {
    std::vector<std::string> choices;
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    {
        com::ComPtr<IBaseFilter> filter;
        com::ComPtr<IPin> pin;
        com::ComPtr<ISpecifyPropertyPages> specify;
        com::ComPtr<IPropertyPageModel> page;
        CAUUID pages{};
        EXPECT_EQ(dshow::createCaptureFilter(source, filter.put()), S_OK);
        EXPECT_EQ(filter->FindPin(u"Capture", pin.put()), S_OK);
        EXPECT_EQ(pin->QueryInterface(IID_ISpecifyPropertyPages, specify.putVoid()), S_OK);
        EXPECT_EQ(specify->GetPages(&pages), S_OK);
        EXPECT_EQ(pages.cElems, 1u);
        EXPECT_EQ(CoCreateInstance(pages.pElems[0], nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPropertyPageModel, page.putVoid()),
                  S_OK);
        CoTaskMemFree(pages.pElems);
        IUnknown* objects[] = {pin.get()};
        EXPECT_EQ(page->SetObjects(1, objects), S_OK);
        PAGE_CONTROL size{};
        EXPECT_EQ(page->GetControl(0, &size), S_OK);
        for (ULONG i = 0; i < size.choiceCount; ++i) {
            char text[64] = {};
            EXPECT_EQ(page->GetChoiceText(0, i, text, sizeof text), S_OK);
            choices.push_back(text);
        }
    }
    CoUninitialize();
    return choices;
}

void expectNear(const std::vector<int>& pixel, const std::vector<int>& wanted, int tolerance) {
    ASSERT_EQ(pixel.size(), wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        EXPECT_NEAR(pixel[i], wanted[i], tolerance) << "byte " << i;
}

class LibV4L2 : public ::testing::Test {
protected:
    // The cameras of the nodes present, as the program lists them; nothing is reported.
    std::vector<std::shared_ptr<V4L2Camera>> listCameras() {
        std::ostringstream problems;
        auto cameras = V4L2Camera::openAll(m_device->nodes(), m_device, problems);
        EXPECT_EQ(problems.str(), "");
        return cameras;
    }
    // Frames from camera, payload each, until the recorder has count more of them.
    bool feed(int camera, const std::vector<BYTE>& payload, Recorder& recorder, int count,
              int burst = 1) {
        const int wanted = recorder.frameCount() + count;
        for (auto until = std::chrono::steady_clock::now() + 20s;
             std::chrono::steady_clock::now() < until;) {
            if (recorder.frameCount() >= wanted)
                return true;
            for (int i = 0; i < burst; ++i)
                m_kernel.capture(camera, payload);
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    ScriptedKernel m_kernel;  // outlives the cameras
    const std::shared_ptr<V4L2Device> m_device = systemV4L2Device(m_kernel.folder());
};

TEST_F(LibV4L2, AWebcamStreamsMotionJpegAt1080pAnd30Fps) {
    const int webcam = m_kernel.plug(hdWebcam());
    const auto cameras = listCameras();
    ASSERT_EQ(cameras.size(), 1u) << "the metadata node is no camera";
    V4L2Camera& camera = *cameras[0];
    EXPECT_EQ(camera.friendlyName(), "HD Webcam");
    ASSERT_TRUE(camera.setFormat({1920, 1080, 333333}));
    Recorder recorder;
    ASSERT_EQ(camera.start(recorder.frames(), recorder.ended()), S_OK);
    const v4l2_pix_format set = m_kernel.format(webcam);
    EXPECT_EQ(set.pixelformat, V4L2_PIX_FMT_MJPEG) << "the camera's own JPEG, passed through";
    EXPECT_EQ(set.width, 1920u);
    EXPECT_EQ(set.height, 1080u);
    EXPECT_EQ(m_kernel.interval(webcam).denominator, 30u);
    EXPECT_EQ(camera.currentFormat().frameInterval, 333333);
    EXPECT_TRUE(feed(webcam, jpegOf(1920, 1080, 20, 40, 200), recorder, 3));
    camera.stop();
    EXPECT_FALSE(m_kernel.streaming(webcam));
    EXPECT_EQ(recorder.bytes(), LONG(dshow::sources::frameBytes(1920, 1080)));
    expectNear(recorder.pixel(), {20, 40, 200}, 3);
}

TEST_F(LibV4L2, MotionJpegStreamingWritesNothingToStandardError) {
    const int webcam = m_kernel.plug(hdWebcam());
    const auto cameras = listCameras();
    ASSERT_EQ(cameras.size(), 1u);
    V4L2Camera& camera = *cameras[0];
    ASSERT_TRUE(camera.setFormat({1280, 720, 0}));
    const std::vector<BYTE> frame = jpegOf(1280, 720, 200, 40, 20);
    Recorder recorder;
    CapturedStandardError captured;
    ASSERT_EQ(camera.start(recorder.frames(), recorder.ended()), S_OK);
    // Two frames at a time as well, so that the newer one is looked for.
    EXPECT_TRUE(feed(webcam, frame, recorder, 10));
    EXPECT_TRUE(feed(webcam, frame, recorder, 10, 2));
    camera.stop();
    EXPECT_EQ(captured.text(), "");
    EXPECT_EQ(m_kernel.format(webcam).pixelformat, V4L2_PIX_FMT_MJPEG);
}

TEST_F(LibV4L2, ACameraOnlyLibv4l2CanConvertIsListedAndStreams) {
    ScriptedCamera nv12;
    nv12.card = "NV12 Camera";
    nv12.formats = {{V4L2_PIX_FMT_NV12, {{640, 480}, {1280, 720}}, {{1, 30}}}};
    const int node = m_kernel.plug(nv12);
    const auto cameras = listCameras();
    ASSERT_EQ(cameras.size(), 1u);
    V4L2Camera& camera = *cameras[0];
    ASSERT_TRUE(camera.setFormat({1280, 720, 333333}));
    Recorder recorder;
    ASSERT_EQ(camera.start(recorder.frames(), recorder.ended()), S_OK);
    EXPECT_EQ(m_kernel.format(node).pixelformat, V4L2_PIX_FMT_NV12);
    EXPECT_TRUE(feed(node, nv12Frame(1280, 720, RedY, RedU, RedV), recorder, 3));
    camera.stop();
    EXPECT_EQ(recorder.bytes(), LONG(dshow::sources::frameBytes(1280, 720)));
    expectNear(recorder.pixel(), Red, 20);
}

// libv4l2 narrows a BGR24 width of 854 to 848: the camera starts, and its frames are as wide
// as the stream's.
TEST_F(LibV4L2, ACameraWhoseWidthLibv4l2NarrowsStarts) {
    ScriptedCamera wide;
    wide.formats = {{V4L2_PIX_FMT_YUYV, {{854, 480}}, {{1, 30}}}};
    const int node = m_kernel.plug(wide);
    const auto cameras = listCameras();
    ASSERT_EQ(cameras.size(), 1u);
    V4L2Camera& camera = *cameras[0];
    for (const CaptureFormat& format : camera.formats()) {
        SCOPED_TRACE(testing::Message() << format.width << " x " << format.height);
        ASSERT_TRUE(camera.setFormat(format));
        Recorder recorder;
        ASSERT_EQ(camera.start(recorder.frames(), recorder.ended()), S_OK);
        const CaptureFormat streamed = camera.currentFormat();
        EXPECT_EQ(streamed.width, 848);
        EXPECT_EQ(streamed.height, 480);
        EXPECT_TRUE(feed(node, yuyvFrame(854, 480, RedY, RedU, RedV), recorder, 2));
        camera.stop();
        EXPECT_EQ(recorder.bytes(),
                  LONG(dshow::sources::frameBytes(streamed.width, streamed.height)));
        expectNear(recorder.pixel(), Red, 20);
    }
}

// Unplugged while streaming, the camera gives its descriptor back at once; plugged back, it
// comes as another node, since another program still holds its old one, and the next start
// finds it by its port.
TEST_F(LibV4L2, ACameraPluggedBackUnderANewNumberStreamsOnTheNextStart) {
    const int webcam = m_kernel.plug(hdWebcam());
    const std::string oldPath = m_kernel.capturePath(webcam);
    const auto cameras = listCameras();
    ASSERT_EQ(cameras.size(), 1u);
    V4L2Camera& camera = *cameras[0];
    const std::vector<BYTE> frame = jpegOf(640, 480, 20, 40, 200);
    Recorder lost;
    ASSERT_EQ(camera.start(lost.frames(), lost.ended()), S_OK);
    ASSERT_TRUE(feed(webcam, frame, lost, 2));
    const int other = m_device->open(oldPath, O_RDWR);
    ASSERT_GE(other, 0);
    m_kernel.unplug(webcam);
    const std::vector<HRESULT> ends = lost.ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(captureErrno(ends[0]), ENODEV);
    EXPECT_EQ(m_kernel.openDescriptors(webcam), 1) << "only the other program's is left";
    camera.stop();
    Recorder none;
    EXPECT_EQ(captureErrno(camera.start(none.frames(), none.ended())), ENODEV) << "unplugged";

    const int back = m_kernel.plug(hdWebcam());
    ASSERT_NE(m_kernel.capturePath(back), oldPath);
    CapturedStandardError captured;
    Recorder again;
    ASSERT_EQ(camera.start(again.frames(), again.ended()), S_OK);
    EXPECT_TRUE(feed(back, frame, again, 3));
    camera.stop();
    EXPECT_EQ(captured.text(), "");
    EXPECT_FALSE(camera.lost());
    m_device->close(other);
    EXPECT_EQ(m_kernel.openDescriptors(webcam), 0);
}

// The firmware names no rate for 640 x 480 and runs it at 5 fps: no rate is shown for it
// until it has streamed, and then the rate the camera reads back, never 30 fps.
TEST_F(LibV4L2, ASizeWithoutAListedRateShowsTheRateTheCameraRunsAt) {
    ScriptedCamera slow;
    slow.formats = {{V4L2_PIX_FMT_YUYV, {{640, 480}, {1280, 720}}, {{1, 5}}}};
    slow.formats[0].intervalErrors[{640, 480}] = EINVAL;  // an empty list
    const int node = m_kernel.plug(slow);
    const auto cameras = listCameras();
    ASSERT_EQ(cameras.size(), 1u);
    const std::shared_ptr<V4L2Camera> camera = cameras[0];
    EXPECT_EQ(formatPageChoices(camera),
              (std::vector<std::string>{"640 x 480", "1280 x 720, 5 fps"}));
    ASSERT_TRUE(camera->setFormat({640, 480, 0}));
    EXPECT_EQ(camera->currentFormat().frameInterval, 0);

    Recorder recorder;
    ASSERT_EQ(camera->start(recorder.frames(), recorder.ended()), S_OK);
    EXPECT_TRUE(feed(node, yuyvFrame(640, 480, RedY, RedU, RedV), recorder, 2));
    EXPECT_EQ(camera->currentFormat().frameInterval, 2000000);
    camera->stop();
    EXPECT_EQ(m_kernel.interval(node).denominator, 5u);
    EXPECT_EQ(formatPageChoices(camera),
              (std::vector<std::string>{"640 x 480, 5 fps", "1280 x 720, 5 fps"}));
    for (const CaptureFormat& format : camera->formats())
        EXPECT_NE(format.frameInterval, 333333) << format.width << " x " << format.height;
    // The size as the page now offers it is still accepted.
    EXPECT_TRUE(camera->setFormat({640, 480, 2000000}));
}

// The firmware fails the rate listing of one size: the camera is listed, that size at an
// unknown rate, and every size streams.
TEST_F(LibV4L2, ACameraWhoseRateListingFailsForOneSizeIsListedAndStreams) {
    ScriptedCamera flaky;
    flaky.card = "Flaky Camera";
    flaky.formats = {{V4L2_PIX_FMT_YUYV, {{640, 480}, {1280, 720}, {1920, 1080}}, {{1, 30}}}};
    flaky.formats[0].intervalErrors[{1280, 720}] = EIO;
    const int node = m_kernel.plug(flaky);
    const auto cameras = listCameras();
    ASSERT_EQ(cameras.size(), 1u);
    V4L2Camera& camera = *cameras[0];
    std::vector<std::pair<std::pair<LONG, LONG>, LONGLONG>> offered;
    for (const CaptureFormat& f : camera.formats())
        offered.push_back({{f.width, f.height}, f.frameInterval});
    EXPECT_EQ(offered,
              (decltype(offered){{{640, 480}, 333333}, {{1280, 720}, 0}, {{1920, 1080}, 333333}}));
    for (const auto& [size, interval] : offered) {
        const auto [width, height] = size;
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        ASSERT_TRUE(camera.setFormat({width, height, 0}));
        Recorder recorder;
        ASSERT_EQ(camera.start(recorder.frames(), recorder.ended()), S_OK);
        EXPECT_TRUE(
            feed(node,
                 yuyvFrame(static_cast<__u32>(width), static_cast<__u32>(height), RedY, RedU, RedV),
                 recorder, 2));
        EXPECT_EQ(camera.currentFormat().frameInterval, 333333) << "read back";
        camera.stop();
        EXPECT_EQ(recorder.bytes(), LONG(dshow::sources::frameBytes(width, height)));
    }
}

// A camera pulled out while its formats are listed is not listed with what it named until
// then; it is reported as disconnected, not as refusing or failing.
TEST_F(LibV4L2, ACameraUnpluggedWhileListedIsReportedDisconnected) {
    for (const unsigned long request : {VIDIOC_ENUM_FRAMESIZES, VIDIOC_ENUM_FRAMEINTERVALS}) {
        SCOPED_TRACE(testing::Message() << "request " << std::hex << request);
        const int webcam = m_kernel.plug(hdWebcam());
        const std::string path = m_kernel.capturePath(webcam);
        // The first such call after those libv4l2 makes while it opens the node.
        const int probe = m_device->open(path, O_RDWR);
        ASSERT_GE(probe, 0);
        m_device->close(probe);
        m_kernel.unplugOnCall(webcam, request, m_kernel.calls(webcam, request) + 1);
        std::ostringstream problems;
        std::vector<UnavailableCamera> unavailable;
        EXPECT_TRUE(
            V4L2Camera::openAll(m_device->nodes(), m_device, problems, &unavailable).empty());
        ASSERT_EQ(unavailable.size(), 1u) << problems.str();
        EXPECT_EQ(unavailable[0].name, path);
        EXPECT_EQ(captureErrorText(captureError(unavailable[0].error)), "camera disconnected");
        EXPECT_EQ(m_kernel.openDescriptors(webcam), 0);
    }
}

}  // namespace
