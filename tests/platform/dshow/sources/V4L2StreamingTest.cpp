// Streaming from a scripted V4L2 device: retried and skipped failures, dropped frames, the
// end of a stream reported instead of a frozen picture, the newest frame only, stop in
// every case, and the graph's event for a lost camera.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "FakeV4L2Device.h"
#include "WebcamJpeg.h"
#include "com/ComObject.h"
#include "dshow/CaptureDevices.h"
#include "dshow/sources/V4L2Camera.h"

using dshow::sources::V4L2Camera;

namespace {

using Kind = FakeStep::Kind;

// What the camera handed out: frame ids (the first byte of each) and the end of the stream.
class Recorder {
public:
    // Each delivery records only its first byte, which the scripted frames carry as their id. The
    // list is locked because the test reads it while frames may still be arriving.
    CaptureSource::FrameCallback frames() {
        return [this](const BYTE* bits, LONG, LONGLONG) {
            std::lock_guard lock(m_lock);
            m_frames.push_back(bits[0]);
        };
    }
    // Records each end reason and wakes ends(). The notify comes after the lock is released, so
    // the woken waiter does not block on the lock again.
    CaptureSource::EndCallback ended() {
        return [this](HRESULT reason) {
            {
                std::lock_guard lock(m_lock);
                m_ends.push_back(reason);
            }
            m_changed.notify_all();
        };
    }
    // Returns a copy taken under the lock, so the caller can compare it while the camera keeps
    // running.
    std::vector<BYTE> delivered() {
        std::lock_guard lock(m_lock);
        return m_frames;
    }
    // The reasons the stream ended with, once one came or after a while.
    std::vector<HRESULT> ends() {
        std::unique_lock lock(m_lock);
        // Waits at most 5 seconds for the first end. On a timeout the list comes back empty, so
        // the caller's size check fails instead of hanging.
        m_changed.wait_for(lock, std::chrono::seconds(5), [this] { return !m_ends.empty(); });
        return m_ends;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<BYTE> m_frames;   // guarded by m_lock
    std::vector<HRESULT> m_ends;  // guarded by m_lock
};

// Each test starts from one scripted UVC webcam at /dev/video0, opened through the fake device.
// start() wires the camera to m_recorder.
class V4L2Streaming : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = std::make_shared<FakeV4L2Device>();
        m_device->add("/dev/video0", uvcWebcam());
        m_camera = V4L2Camera::open("/dev/video0", m_device);
        ASSERT_NE(m_camera, nullptr);
    }
    HRESULT start() { return m_camera->start(m_recorder.frames(), m_recorder.ended()); }

    std::shared_ptr<FakeV4L2Device> m_device;
    std::shared_ptr<V4L2Camera> m_camera;
    Recorder m_recorder;
};

// A script of n copies of one step; with n = 0 the script is empty.
std::vector<FakeStep> repeat(int n, const FakeStep& step) {
    return std::vector<FakeStep>(static_cast<size_t>(n), step);
}

// Joins two scripts in order, so a case can be written as a sum of steps.
std::vector<FakeStep> operator+(std::vector<FakeStep> a, const std::vector<FakeStep>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each case plays a script of device steps, then checks which frame ids were delivered and how, if
// at all, the stream ended.
TEST_F(V4L2Streaming, ScriptedSequences) {
    // Limit counts failures in a row. The cases use Limit - 1 to stay under it and Limit to reach
    // it.
    constexpr int Limit = V4L2Camera::MaxFailuresInRow;
    struct Case {
        const char* what;
        std::vector<FakeStep> steps;
        std::vector<BYTE> delivered;
        HRESULT end;  // S_OK: still streaming
    };
    // In the second case, Limit - 1 EIO dequeues sit between good frames twice, so the failure
    // count must restart after each good frame. The fifth case has Limit EIO dequeues in a row and
    // ends with CaptureDamagedFrames. In the fourth case, frames({1, 2, 3}) readies three frames
    // at once and only 3 is delivered.
    const Case cases[] = {
        {"interrupted polls and dequeues are retried",
         {pollResult(Kind::PollErrno, EINTR), frames({1}), dequeueError(EAGAIN),
          dequeueError(EINTR), frames({2})},
         {1, 2},
         S_OK},
        {"undecodable frames are skipped",
         std::vector{frames({1})} + repeat(Limit - 1, dequeueError(EIO)) +
             std::vector{frames({2})} + repeat(Limit - 1, dequeueError(EIO)) +
             std::vector{frames({3})},
         {1, 2, 3},
         S_OK},
        {"damaged and short frames are dropped",
         {frames({1}), badFrame(2, V4L2_BUF_FLAG_ERROR), badFrame(3, 0, 640 * 480), frames({4})},
         {1, 4},
         S_OK},
        {"only the newest of the frames ready is shown",
         {frames({1, 2, 3}), frames({4})},
         {3, 4},
         S_OK},
        {"too many undecodable frames in a row end the stream",
         std::vector{frames({1})} + repeat(Limit, dequeueError(EIO)),
         {1},
         CaptureDamagedFrames},
        {"too many bad frames in a row end the stream",
         repeat(Limit, badFrame(5, V4L2_BUF_FLAG_ERROR)),
         {},
         CaptureDamagedFrames},
        {"two seconds without a frame end the stream",
         {frames({1}), pollResult(Kind::PollTimeout)},
         {1},
         captureError(ETIMEDOUT)},
        {"a removed device ends the stream",
         {frames({1}), dequeueError(ENODEV)},
         {1},
         captureError(ENODEV)},
        {"an error on the device ends the stream",
         {pollResult(Kind::PollError)},
         {},
         captureError(ENODEV)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh device and camera for each case, so nothing from the previous case carries over.
        SetUp();
        // A recorder local to the case keeps earlier frames out of the comparison. stop() runs
        // before it goes out of scope.
        Recorder recorder;
        ASSERT_EQ(m_camera->start(recorder.frames(), recorder.ended()), S_OK);
        for (const FakeStep& step : c.steps)
            m_device->play(step);
        // A case that ends must report exactly one end, with the expected HRESULT, and leave the
        // camera lost. The hex output makes a wrong HRESULT readable.
        if (c.end != S_OK) {
            const std::vector<HRESULT> ends = recorder.ends();
            ASSERT_EQ(ends.size(), 1u);
            EXPECT_EQ(ends[0], c.end) << std::hex << ends[0];
            EXPECT_TRUE(m_camera->lost());
        } else {
            // A case that keeps streaming: once every step has played, each dequeued buffer must
            // be back in the queue, and the camera must not be lost.
            ASSERT_TRUE(m_device->waitIdle());
            EXPECT_EQ(m_device->queuedBuffers(), int(V4L2Camera::BufferCount))
                << "a buffer was not queued again";
            EXPECT_FALSE(m_camera->lost());
        }
        // stop() runs before the deliveries are compared, so no frame arrives during the check.
        // After it, every requested buffer must have been released.
        m_camera->stop();
        EXPECT_EQ(recorder.delivered(), c.delivered);
        EXPECT_EQ(m_device->requestedBuffers(), 0u) << "buffers not given back";
    }
}

// libv4l2 reports each dequeue that finds no frame on standard error, once per frame in
// Motion-JPEG: every dequeue follows a poll that found one ready.
TEST_F(V4L2Streaming, EveryDequeueFindsAFrame) {
    ASSERT_EQ(start(), S_OK);
    for (const FakeStep& step : {frames({1}), frames({2, 3}), frames({4})})
        m_device->play(step);
    ASSERT_TRUE(m_device->waitIdle());
    m_camera->stop();
    EXPECT_EQ(m_recorder.delivered(), (std::vector<BYTE>{1, 3, 4}));
    // Four frames were readied ({1}, {2, 3}, {4}) and four dequeues were made, so none came back
    // empty, even though 2 was dropped for the newer 3.
    EXPECT_EQ(m_device->calls(VIDIOC_DQBUF), 4);
}

TEST_F(V4L2Streaming, FewBuffersAndBottomUpFrames) {
    std::vector<BYTE> first;
    ASSERT_EQ(m_camera->start(
                  [&](const BYTE* bits, LONG bytes, LONGLONG) {
                      // Only the first delivered frame is kept; later ones are ignored.
                      if (first.empty())
                          first.assign(bits, bits + bytes);
                  },
                  {}),
              S_OK);
    // The camera asks the driver for at most three buffers.
    EXPECT_LE(m_device->requestedBuffers(), 3u);
    m_device->play(frames({9}));
    ASSERT_TRUE(m_device->waitIdle());
    m_camera->stop();
    // A 640 x 480 picture at three bytes per pixel. Its first and last bytes both carry the played
    // id 9.
    ASSERT_EQ(first.size(), size_t(640 * 3 * 480));
    EXPECT_EQ(first.front(), 9);
    EXPECT_EQ(first.back(), 9);
}

TEST_F(V4L2Streaming, FramesAreWrittenIntoTheBuffersLentToTheCamera) {
    std::vector<BYTE> lent(640 * 3 * 480);
    int lends = 0;
    // The lender is asked for a buffer the size of a whole converted frame. It hands out lent on
    // the first request and nullptr after that, so the second frame must fall back to the camera's
    // own memory.
    m_camera->lendBuffers([&](LONG bytes) -> BYTE* {
        EXPECT_EQ(bytes, LONG(lent.size()));
        return ++lends == 1 ? lent.data() : nullptr;  // none free after the first
    });
    // Each delivery keeps its pointer and its id, to tell which memory the frame was written into.
    std::vector<std::pair<const BYTE*, BYTE>> got;
    ASSERT_EQ(m_camera->start(
                  [&](const BYTE* bits, LONG, LONGLONG) { got.emplace_back(bits, bits[0]); }, {}),
              S_OK);
    // waitIdle after each frame makes the two frames arrive one at a time, rather than only the
    // newer one being shown.
    for (BYTE id : {9, 7}) {
        m_device->play(frames({id}));
        ASSERT_TRUE(m_device->waitIdle());
    }
    m_camera->stop();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, lent.data());
    EXPECT_EQ(got[0].second, 9);
    EXPECT_NE(got[1].first, lent.data()) << "without a lent buffer the camera uses its own";
    EXPECT_EQ(got[1].second, 7);
}

// A width x height JPEG of one colour, as a webcam sends it.
std::vector<BYTE> jpegOf(int width, int height, BYTE blue, BYTE green, BYTE red) {
    // One B,G,R triple per pixel, with rows width * 3 bytes apart and no padding. For example, 640
    // x 480 gives 921600 bytes.
    std::vector<BYTE> picture;
    for (int i = 0; i < width * height; ++i)
        picture.insert(picture.end(), {blue, green, red});
    return webcamJpeg(picture.data(), width, height, size_t(width) * 3);
}

// Frames cut short, of another size or no JPEG at all are dropped; a frame that is whole
// but lacks its end-of-image marker, as some webcams send every frame, is shown.
TEST(V4L2MjpegStreaming, TheNewestFrameIsDecodedAndBrokenOnesDropped) {
    auto device = std::make_shared<FakeV4L2Device>();
    FakeNode node = uvcWebcam();
    // With every YUYV format removed, this webcam is left to stream its JPEG frames, which the
    // camera must decode.
    std::erase_if(node.formats,
                  [](const v4l2_fmtdesc& f) { return f.pixelformat == V4L2_PIX_FMT_YUYV; });
    device->add("/dev/video0", node);
    auto camera = V4L2Camera::open("/dev/video0", device);
    ASSERT_NE(camera, nullptr);
    std::mutex lock;
    std::vector<int> reds;  // guarded by lock: the red byte of each frame's first and last pixel
    ASSERT_EQ(camera->start(
                  [&](const BYTE* bits, LONG bytes, LONGLONG) {
                      std::lock_guard hold(lock);
                      // Every frame shown must decode to 640 x 480 at three bytes per pixel.
                      // bits[2] is the red of the first pixel in B,G,R order, and the last byte is
                      // the red of the last pixel; they must agree within 2 to allow for JPEG
                      // loss.
                      EXPECT_EQ(bytes, 640 * 3 * 480);
                      EXPECT_NEAR(bits[bytes - 1], bits[2], 2);
                      reds.push_back(bits[2]);
                  },
                  {}),
              S_OK);
    const std::vector<BYTE> good = jpegOf(640, 480, 20, 40, 200);
    // A burst of two frames in one step: red 60, then red 200. Only the newer one is to be shown.
    FakeStep burst = compressedFrame(jpegOf(640, 480, 20, 40, 60));
    burst.items.push_back(compressedFrame(good).items[0]);
    device->play(burst);
    // The first half of a good frame: a frame cut short.
    device->play(compressedFrame(std::vector<BYTE>(good.begin(), good.begin() + good.size() / 2)));
    // A whole JPEG, but 320 x 240 instead of the streamed size.
    device->play(compressedFrame(jpegOf(320, 240, 20, 40, 200)));
    // Two bytes that hold no JPEG.
    device->play(compressedFrame({0x12, 0x34}));
    std::vector<BYTE> unended = jpegOf(640, 480, 20, 40, 160);
    // The frame must end with the end-of-image marker, whose second byte is 0xD9, so the two bytes
    // removed next are that marker.
    ASSERT_EQ(unended.back(), 0xD9);
    unended.resize(unended.size() - 2);
    device->play(compressedFrame(unended));
    device->play(compressedFrame(jpegOf(640, 480, 20, 40, 120)));
    ASSERT_TRUE(device->waitIdle());
    camera->stop();
    // Of the seven frames played, only red 200, 160 and 120 remain, in that order.
    ASSERT_EQ(reds.size(), 3u) << "the older frame of the burst and broken frames are not shown";
    EXPECT_NEAR(reds[0], 200, 2);
    EXPECT_NEAR(reds[1], 160, 2);
    EXPECT_NEAR(reds[2], 120, 2);
}

TEST_F(V4L2Streaming, StopReturnsWhenTheDeviceIsGone) {
    ASSERT_EQ(start(), S_OK);
    m_device->play(frames({1}));
    ASSERT_TRUE(m_device->waitIdle());
    // Unplugging while streaming must end the stream by itself, with ENODEV, before stop is
    // called.
    m_device->unplug();
    const std::vector<HRESULT> ends = m_recorder.ends();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(captureErrno(ends[0]), ENODEV);
    // stop still returns once the device is gone. The camera stays lost, so a later start fails.
    m_camera->stop();
    EXPECT_TRUE(m_camera->lost());
    EXPECT_TRUE(FAILED(start())) << "a removed camera cannot start again";
}

// One full start, frame, stop cycle: exactly the frame played with this id must be delivered.
void streamOnce(V4L2Camera& camera, FakeV4L2Device& device, BYTE id) {
    Recorder recorder;
    EXPECT_EQ(camera.start(recorder.frames(), recorder.ended()), S_OK);
    EXPECT_FALSE(camera.lost());
    device.play(frames({id}));
    EXPECT_TRUE(device.waitIdle());
    camera.stop();
    EXPECT_EQ(recorder.delivered(), std::vector<BYTE>{id});
}

// A start after the stream was lost tries the camera again: a stalled camera at once, a
// removed one once it is plugged back into its port, under whatever number it comes back.
TEST_F(V4L2Streaming, ALostCameraStreamsAgainWhenItIsBack) {
    ASSERT_EQ(start(), S_OK);
    // A poll timeout loses the stream without removing the device, so the next start reaches the
    // camera at once.
    m_device->play(pollResult(Kind::PollTimeout));
    ASSERT_EQ(m_recorder.ends().size(), 1u);
    m_camera->stop();
    streamOnce(*m_camera, *m_device, 1);

    Recorder lost;
    ASSERT_EQ(m_camera->start(lost.frames(), lost.ended()), S_OK);
    const int other = m_device->open("/dev/video0", O_RDWR);  // another program's
    m_device->unplug();
    ASSERT_EQ(lost.ends().size(), 1u);
    // Only the other program's descriptor remains: the camera closed its own on losing the device
    // and gave back its buffers.
    EXPECT_EQ(m_device->openDescriptors(), 1) << "the camera keeps no descriptor of a lost device";
    EXPECT_EQ(m_device->requestedBuffers(), 0u);
    m_camera->stop();
    // While the device is away, a start fails with ENODEV.
    EXPECT_EQ(captureErrno(start()), ENODEV) << "still unplugged";
    m_device->plugBackIn();
    ASSERT_EQ(m_device->nodes(), std::vector<std::string>{"/dev/video1"})
        << "the other program's descriptor keeps the old number taken";
    streamOnce(*m_camera, *m_device, 2);
    // The other program's descriptor plus the camera's new one.
    EXPECT_EQ(m_device->openDescriptors(), 2);
    EXPECT_FALSE(m_camera->controls().empty()) << "controls are read from the new descriptor";
    m_device->close(other);
}

// Unplugged while stopped, the camera keeps its old descriptor until a start finds it dead;
// it is then looked for on its port, past another camera that took a lower number.
TEST_F(V4L2Streaming, ACameraUnpluggedWhileStoppedIsFoundAgainOnItsPort) {
    // A 1280 x 720 format chosen while the camera is stopped, to check that it is applied to the
    // node found again.
    ASSERT_TRUE(m_camera->setFormat({1280, 720, 0}));
    m_device->unplug();
    // A second camera, with its own name and port, takes /dev/video1 before ours returns, so ours
    // comes back as /dev/video2.
    m_device->add("/dev/video1", uvcWebcam("HD Webcam", "usb-0000:00:14.0-2"));
    m_device->plugBackIn();
    ASSERT_EQ(m_device->nodes(), (std::vector<std::string>{"/dev/video1", "/dev/video2"}));
    Recorder recorder;
    ASSERT_EQ(m_camera->start(recorder.frames(), recorder.ended()), S_OK);
    // A frame of the size chosen above.
    m_device->play(compressedFrame(jpegOf(1280, 720, 30, 60, 90)));
    ASSERT_TRUE(m_device->waitIdle());
    m_camera->stop();
    EXPECT_EQ(recorder.delivered().size(), 1u);
    EXPECT_EQ(m_device->node("/dev/video2").pix.width, 1280u);
    EXPECT_EQ(m_device->node("/dev/video1").pix.width, 640u) << "the other camera is left alone";
    EXPECT_EQ(m_device->openDescriptors(), 1) << "the dead descriptor is closed";
    EXPECT_EQ(m_camera->friendlyName(), "HD Webcam") << "the camera keeps its place and name";
}

TEST_F(V4L2Streaming, StopRacingARemovedDevice) {
    // Twenty rounds of stop racing an unplug on another thread. Whichever finishes first,
    // destroying the camera must leave no descriptor open.
    for (int i = 0; i < 20; ++i) {
        SetUp();
        Recorder recorder;
        ASSERT_EQ(m_camera->start(recorder.frames(), recorder.ended()), S_OK);
        m_device->play(frames({1}));
        // The thread holds its own reference to the device, because the next round's SetUp
        // replaces m_device.
        std::thread unplug([device = m_device] { device->unplug(); });
        m_camera->stop();
        unplug.join();
        m_camera.reset();
        EXPECT_EQ(m_device->openDescriptors(), 0);
    }
}

TEST_F(V4L2Streaming, FramesKeepComingWhileAControlSetWaitsOnTheDevice) {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, release = false;
    // Holds the setter thread inside the device's set call until release, after flagging that it
    // has entered.
    m_device->beforeSet = [&](unsigned, int) {
        std::unique_lock hold(lock);
        entered = true;
        changed.notify_all();
        changed.wait(hold, [&] { return release; });
    };
    ASSERT_EQ(start(), S_OK);
    // setControl runs on its own thread because it blocks in the hook.
    std::thread setter([this] { EXPECT_EQ(m_camera->setControl(0, 10), S_OK); });
    {
        std::unique_lock hold(lock);
        // Frames are played only once the set is known to be waiting, so they arrive while it is
        // held.
        changed.wait(hold, [&] { return entered; });
    }
    m_device->play(frames({1}));
    m_device->play(frames({2}));
    EXPECT_TRUE(m_device->waitIdle());
    // Both frames came through while the set was blocked.
    EXPECT_EQ(m_recorder.delivered(), (std::vector<BYTE>{1, 2}));
    {
        std::lock_guard hold(lock);
        release = true;
    }
    // Releases the held set. The flag is written under the lock, so the waiter cannot miss it.
    changed.notify_all();
    setter.join();
    m_camera->stop();
    // After the set completes, controls() reports the value that was set.
    EXPECT_EQ(m_camera->controls()[0].value, 10);
}

TEST_F(V4L2Streaming, ControlsAreReadAgainWhenStreamingStarts) {
    // The device changes a control as streaming starts. start must read the controls again for the
    // change to show.
    m_device->onStreamOn = [](FakeNode& node) { node.controls[1].value = -20; };  // brightness
    ASSERT_EQ(m_camera->controls()[0].value, 0);
    ASSERT_EQ(start(), S_OK);
    EXPECT_EQ(m_camera->controls()[0].value, -20);
    m_camera->stop();
}

// The graph's owner learns of a removed camera from the graph's events.
TEST_F(V4L2Streaming, TheGraphReportsALostCamera) {
    using com::ComPtr;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        ComPtr<IBaseFilter> filter;
        ASSERT_EQ(dshow::createCaptureFilter(m_camera, filter.put()), S_OK);
        ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph.putVoid()),
                  S_OK);
        ASSERT_TRUE(SUCCEEDED(graph->AddFilter(filter.get(), u"Video Capture")));
        ComPtr<IPin> out;
        ASSERT_EQ(filter->FindPin(u"Capture", out.put()), S_OK);
        // Render connects the capture pin onward so the graph can run.
        ASSERT_EQ(graph->Render(out.get()), S_OK);
        ComPtr<IMediaControl> control;
        ComPtr<IMediaEvent> events;
        ASSERT_EQ(graph->QueryInterface(IID_IMediaControl, control.putVoid()), S_OK);
        ASSERT_EQ(graph->QueryInterface(IID_IMediaEvent, events.putVoid()), S_OK);
        ASSERT_EQ(control->Run(), S_OK);
        LONG code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // A zero timeout with no event pending gives E_ABORT: the running graph has reported
        // nothing yet.
        EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
        m_device->unplug();
        // Waits up to 5 seconds for the event that the unplug causes.
        ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 5000), S_OK);
        EXPECT_EQ(code, EC_DEVICE_LOST);
        // The event names the capture filter as its first parameter and 0 as its second.
        EXPECT_EQ(p1, reinterpret_cast<LONG_PTR>(filter.get()));
        EXPECT_EQ(p2, 0);
        EXPECT_EQ(control->Stop(), S_OK);
        EXPECT_TRUE(m_camera->lost());
    }
    CoUninitialize();
}

}  // namespace
