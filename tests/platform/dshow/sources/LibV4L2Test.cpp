// V4L2 cameras through the real libv4l2 and libv4lconvert, over a scripted kernel: their
// format emulation, size adjustment and messages are those the program meets on a machine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "ScriptedKernel.h"
#include "WebcamJpeg.h"
#include "com/ComObject.h"
#include "dshow/CaptureDevices.h"
#include "dshow/CaptureErrors.h"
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

// Controls as UVC webcams name and limit them.
ScriptedControl integer(__u32 id, const char* name, int minimum, int maximum, int step,
                        int defaultValue, int value) {
    ScriptedControl c;
    c.query.id = id;
    c.query.type = V4L2_CTRL_TYPE_INTEGER;
    std::strncpy(reinterpret_cast<char*>(c.query.name), name, sizeof c.query.name - 1);
    c.query.minimum = minimum;
    c.query.maximum = maximum;
    c.query.step = step;
    c.query.default_value = defaultValue;
    c.value = value;
    return c;
}
ScriptedControl boolean(__u32 id, const char* name, int defaultValue) {
    ScriptedControl c = integer(id, name, 0, 1, 1, defaultValue, defaultValue);
    c.query.type = V4L2_CTRL_TYPE_BOOLEAN;
    return c;
}
ScriptedControl menu(__u32 id, const char* name, std::vector<std::string> entries,
                     int defaultValue) {
    ScriptedControl c =
        integer(id, name, 0, int(entries.size()) - 1, 1, defaultValue, defaultValue);
    c.query.type = V4L2_CTRL_TYPE_MENU;
    c.menu = std::move(entries);
    return c;
}

// The 17 controls of a common UVC webcam with pan and tilt, in id order.
std::vector<ScriptedControl> commonControls() {
    ScriptedControl temperature = integer(V4L2_CID_WHITE_BALANCE_TEMPERATURE,
                                          "White Balance Temperature", 2800, 6500, 1, 4600, 4600);
    temperature.query.flags = V4L2_CTRL_FLAG_INACTIVE;  // under automatic white balance
    return {
        integer(V4L2_CID_BRIGHTNESS, "Brightness", -64, 64, 1, 0, 0),
        integer(V4L2_CID_CONTRAST, "Contrast", 0, 64, 1, 32, 32),
        integer(V4L2_CID_SATURATION, "Saturation", 0, 128, 1, 64, 64),
        integer(V4L2_CID_HUE, "Hue", -40, 40, 1, 0, 0),
        boolean(V4L2_CID_AUTO_WHITE_BALANCE, "White Balance, Automatic", 1),
        integer(V4L2_CID_GAMMA, "Gamma", 72, 500, 1, 100, 100),
        menu(V4L2_CID_POWER_LINE_FREQUENCY, "Power Line Frequency", {"Disabled", "50 Hz", "60 Hz"},
             1),
        temperature,
        integer(V4L2_CID_SHARPNESS, "Sharpness", 0, 6, 1, 3, 3),
        integer(V4L2_CID_BACKLIGHT_COMPENSATION, "Backlight Compensation", 0, 2, 1, 1, 1),
        menu(V4L2_CID_EXPOSURE_AUTO, "Auto Exposure",
             {"Manual Mode", "", "", "Aperture Priority Mode"}, 3),
        integer(V4L2_CID_EXPOSURE_ABSOLUTE, "Exposure Time, Absolute", 3, 2047, 1, 250, 250),
        boolean(V4L2_CID_EXPOSURE_AUTO_PRIORITY, "Exposure, Dynamic Framerate", 0),
        integer(V4L2_CID_PAN_ABSOLUTE, "Pan, Absolute", -36000, 36000, 3600, 0, 0),
        integer(V4L2_CID_TILT_ABSOLUTE, "Tilt, Absolute", -36000, 36000, 3600, 0, 0),
        integer(V4L2_CID_FOCUS_ABSOLUTE, "Focus, Absolute", 0, 250, 5, 0, 0),
        boolean(V4L2_CID_FOCUS_AUTO, "Focus, Automatic Continuous", 1),
    };
}

ScriptedCamera webcamWith(std::vector<ScriptedControl> controls) {
    ScriptedCamera camera = hdWebcam();
    camera.controls = std::move(controls);
    return camera;
}

// A camera libv4l2 must convert (NV12 only), which therefore adds controls of its own
// (software white balance, gamma and flips) where the camera has none.
ScriptedCamera nv12CameraWith(std::vector<ScriptedControl> controls) {
    ScriptedCamera camera;
    camera.card = "NV12 Camera";
    camera.formats = {{V4L2_PIX_FMT_NV12, {{640, 480}}, {{1, 30}}}};
    camera.controls = std::move(controls);
    return camera;
}

std::vector<std::string> namesOf(const std::vector<SourceControl>& controls) {
    std::vector<std::string> names;
    for (const SourceControl& c : controls)
        names.push_back(c.name);
    return names;
}

std::string nameOf(const ScriptedControl& c) {
    return reinterpret_cast<const char*>(c.query.name);
}

class LibV4L2Controls : public LibV4L2 {
protected:
    // The one camera plugged in, as the program lists it.
    std::shared_ptr<V4L2Camera> onlyCamera() {
        const auto cameras = listCameras();
        EXPECT_EQ(cameras.size(), 1u);
        return cameras.empty() ? nullptr : cameras[0];
    }
};

// Every control that answers is listed, whatever fails around it, and a failing control is
// asked once: a camera takes seconds to time out on each call.
TEST_F(LibV4L2Controls, EveryControlThatAnswersIsListedAndAFailingOneAskedOnce) {
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        bool nv12;                   // else a YUYV and Motion-JPEG webcam
        std::vector<__u32> failing;  // QUERYCTRL fails for these
        int error;
        milliseconds delay;
    } cases[] = {
        {"two failing controls",
         false,
         {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE},
         EIO,
         milliseconds(0)},
        {"two controls timing out",
         false,
         {V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CID_TILT_ABSOLUTE},
         ETIMEDOUT,
         milliseconds(20)},
        {"the first of each class failing",
         false,
         {V4L2_CID_BRIGHTNESS, V4L2_CID_EXPOSURE_AUTO},
         EIO,
         milliseconds(0)},
        {"the last one failing", false, {V4L2_CID_FOCUS_AUTO}, EIO, milliseconds(0)},
        {"a converted camera's control failing", true, {V4L2_CID_CONTRAST}, EIO, milliseconds(0)},
        {"a converted camera's last user control failing",
         true,
         {V4L2_CID_BACKLIGHT_COMPENSATION},
         ETIMEDOUT,
         milliseconds(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScriptedControl> controls = commonControls();
        std::vector<std::string> answering;
        for (ScriptedControl& control : controls) {
            if (std::ranges::count(c.failing, control.query.id)) {
                control.queryError = c.error;
                control.delay = c.delay;
            } else {
                answering.push_back(nameOf(control));
            }
        }
        const int node = m_kernel.plug(c.nv12 ? nv12CameraWith(controls) : webcamWith(controls));
        {
            const auto camera = onlyCamera();
            ASSERT_NE(camera, nullptr);
            std::map<__u32, int> before;  // libv4l2 asks for some controls when it opens
            for (__u32 id : c.failing)
                before[id] = m_kernel.controlCalls(node, id);
            std::vector<std::string> names = namesOf(camera->controls());
            if (c.nv12) {
                // libv4l2's flips, which the camera lacks, among the camera's controls.
                EXPECT_EQ(std::erase(names, "Horizontal Flip") + std::erase(names, "Vertical Flip"),
                          2u);
            }
            EXPECT_EQ(names, answering) << "every control that answers, in the camera's order";
            for (__u32 id : c.failing)
                EXPECT_EQ(m_kernel.controlCalls(node, id) - before[id], 1) << std::hex << id;
        }
        m_kernel.unplug(node);
    }
}

// A value the camera does not give is shown as unknown, not made up, and not asked for again;
// a change shows the value the camera holds after it, and a refused one says so in words.
TEST_F(LibV4L2Controls, ThePageShowsWhatTheCameraHoldsAndWhyItRefusedAChange) {
    using com::ComPtr;
    std::vector<ScriptedControl> controls = commonControls();
    auto scripted = [&](__u32 id) -> ScriptedControl& {
        return *std::ranges::find(controls, id,
                                  [](const ScriptedControl& c) { return c.query.id; });
    };
    scripted(V4L2_CID_SATURATION).value = 90;  // default 64
    scripted(V4L2_CID_SATURATION).readError = EIO;
    scripted(V4L2_CID_BRIGHTNESS).setError = EIO;
    scripted(V4L2_CID_HUE).setError = ETIMEDOUT;
    scripted(V4L2_CID_HUE).delay = std::chrono::milliseconds(20);
    scripted(V4L2_CID_FOCUS_ABSOLUTE).firmwareMaximum = 200;
    const int node = m_kernel.plug(webcamWith(controls));
    const auto camera = onlyCamera();
    ASSERT_NE(camera, nullptr);

    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    {
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(dshow::createCaptureFilter(camera, filter.put()), S_OK);
        ComPtr<IPropertyPageModel> page;
        ASSERT_EQ(CoCreateInstance(CLSID_ImageQualityPropertyPage, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IPropertyPageModel, page.putVoid()),
                  S_OK);
        IUnknown* objects[] = {filter.get()};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        auto shown = [&](const char* name) {
            ULONG count = 0;
            EXPECT_EQ(page->GetControlCount(&count), S_OK);
            PAGE_CONTROL c{};
            for (ULONG i = 0; i < count; ++i) {
                EXPECT_EQ(page->GetControl(i, &c), S_OK);
                if (std::string(c.name) == name)
                    return std::pair(i, c);
            }
            ADD_FAILURE() << name << " is not on the page";
            return std::pair(count, c);
        };

        const PAGE_CONTROL saturation = shown("Saturation").second;
        EXPECT_EQ(saturation.flags, DWORD(PAGE_CONTROL_FLAG_NOVALUE)) << "its value is unknown";
        const int saturationCalls = m_kernel.controlCalls(node, V4L2_CID_SATURATION);

        struct Change {
            const char* name;
            LONG value;
            int refusal;       // errno of the refusal, 0 when taken
            LONG shownAfter;   // what the page shows then
            const char* says;  // the refusal's words
        } changes[] = {
            {"Brightness", 10, EIO, 0, "the camera did not accept the change"},
            {"Hue", 5, ETIMEDOUT, 0, "the camera did not accept the change: it did not answer"},
            {"Pan, Absolute", 4000, 0, 3600, ""},  // the driver's step
            {"Focus, Absolute", 250, 0, 200, ""},  // all the firmware keeps
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.name);
            const ULONG index = shown(change.name).first;
            ASSERT_EQ(page->SetValue(index, change.value), S_OK);
            const HRESULT hr = page->Apply();
            EXPECT_EQ(captureErrno(hr), change.refusal) << std::hex << hr;
            char text[256] = {};
            EXPECT_EQ(page->GetErrorText(hr, text, sizeof text), change.refusal ? S_OK : S_FALSE);
            EXPECT_EQ(std::string(text).rfind(change.says, 0), 0u) << text;
            const PAGE_CONTROL after = shown(change.name).second;
            EXPECT_EQ(after.value, change.shownAfter);
            EXPECT_EQ(after.flags, 0u);
        }
        EXPECT_EQ(m_kernel.controlValue(node, V4L2_CID_FOCUS_ABSOLUTE), 200);
        EXPECT_EQ(shown("Saturation").second.flags, DWORD(PAGE_CONTROL_FLAG_NOVALUE));
        EXPECT_EQ(m_kernel.controlCalls(node, V4L2_CID_SATURATION), saturationCalls)
            << "not asked again after each change";
        page->SetObjects(0, nullptr);
    }
    CoUninitialize();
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
