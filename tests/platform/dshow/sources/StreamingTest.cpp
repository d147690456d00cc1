/*
 * Tests SimulatedCamera while it streams: frames arrive on a separate thread named
 * "capture-stream" at the format's interval, into buffers lent by the caller while one is free.
 * Once stop() or the destructor returns, no further callbacks run. FrameSink collects each
 * callback's size, timestamp, thread and latest bytes under its mutex and wakes the test thread,
 * which waits for a count of frames. Other tests change controls from a second thread during
 * streaming and use the constructor's unplug delay, after which the stream ends with ENODEV.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "FrameTestUtil.h"
#include "dshow/sources/FocusChart.h"
#include "dshow/sources/SimulatedCamera.h"

using dshow::sources::SimulatedCamera;
using namespace std::chrono_literals;

namespace {

// Collects what the streaming thread delivers; the test thread waits for a number of frames.
class FrameSink {
public:
    CaptureSource::FrameCallback callback() {
        // The callback captures this, so the sink must outlive the stream; each test stops the
        // camera before its sink goes out of scope.
        return [this](const BYTE* bits, LONG bytes, LONGLONG timestamp) {
            std::lock_guard lock(m_lock);
            m_sizes.push_back(bytes);
            m_timestamps.push_back(timestamp);
            m_threads.push_back(std::this_thread::get_id());
            m_last.assign(bits, bits + bytes);
            m_arrived.notify_all();
        };
    }
    bool waitFor(size_t count) {
        std::unique_lock lock(m_lock);
        // Returns false after ten seconds without enough frames, so the ASSERT fails instead of
        // hanging.
        return m_arrived.wait_for(lock, 10s, [&] { return m_sizes.size() >= count; });
    }
    template <typename F>
    auto read(F f) {
        std::lock_guard lock(m_lock);
        return f(*this);
    }

    // These fields are public so that read() can reach them; read them only inside read() or after
    // stop() has returned.
    std::vector<LONG> m_sizes;
    std::vector<LONGLONG> m_timestamps;
    std::vector<std::thread::id> m_threads;
    std::vector<BYTE> m_last;

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
};

}  // namespace

TEST(SimulatedCameraStreaming, DeliversBottomUpFramesAtTheFrameInterval) {
    SimulatedCamera camera("cam");
    ASSERT_TRUE(camera.setFormat({320, 240, 333333}));
    camera.setControl(SimulatedCamera::Noise, 0);
    FrameSink sink;
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(SUCCEEDED(camera.start(sink.callback(), {})));
    ASSERT_TRUE(sink.waitFor(6));
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    camera.stop();

    sink.read([&](FrameSink& s) {
        for (LONG bytes : s.m_sizes)
            EXPECT_EQ(bytes, 240 * dshow::sources::frameStride(320));
        for (size_t i = 1; i < s.m_timestamps.size(); ++i)
            EXPECT_GE(s.m_timestamps[i] - s.m_timestamps[i - 1], 333333) << "frame " << i;
        for (std::thread::id id : s.m_threads)
            EXPECT_NE(id, std::this_thread::get_id());
        // The black band along the chart's top edge arrives as the buffer's last row.
        const FrameView view{s.m_last.data(), 320, 240};
        EXPECT_EQ(s.m_last.back(), dshow::sources::ChartBlack);
        EXPECT_EQ(*view.pixel(160, 0), dshow::sources::ChartBlack);
        EXPECT_EQ(s.m_last[3 * 60], dshow::sources::ChartWhite);
        return 0;
    });
    // Six frames are five intervals apart at least: frames are paced, not produced flat out.
    EXPECT_GE(elapsed, 5 * 33ms);
}

TEST(SimulatedCameraStreaming, RendersIntoTheBuffersLentToItOnANamedThread) {
    SimulatedCamera camera("cam");
    ASSERT_TRUE(camera.setFormat({320, 240, 0}));
    std::vector<BYTE> lent(dshow::sources::frameBytes(320, 240));
    int lends = 0;  // streaming thread
    // The lender is called on the streaming thread with the frame's byte count. It returns the
    // test's buffer the first time and null afterwards, so later frames fall back to the camera's
    // own buffer.
    camera.lendBuffers([&](LONG bytes) -> BYTE* {
        EXPECT_EQ(bytes, LONG(lent.size()));
        return ++lends == 1 ? lent.data() : nullptr;  // none free after the first
    });
    FrameSink sink;
    auto record = sink.callback();
    // Written by the streaming thread and read here only after stop() has returned.
    std::vector<const BYTE*> pointers;  // streaming thread until stop returns
    char name[16] = {};
    ASSERT_TRUE(SUCCEEDED(camera.start(
        [&](const BYTE* bits, LONG bytes, LONGLONG timestamp) {
            pointers.push_back(bits);
            pthread_getname_np(pthread_self(), name, sizeof name);
            record(bits, bytes, timestamp);
        },
        {})));
    ASSERT_TRUE(sink.waitFor(2));
    camera.stop();

    ASSERT_GE(pointers.size(), 2u);
    EXPECT_EQ(pointers[0], lent.data());
    // The chart's top edge is black plus the default noise of up to 2 levels, which differs from
    // frame to frame.
    EXPECT_NEAR(lent.back(), dshow::sources::ChartBlack, 2)
        << "the chart's top edge, rendered into the lent buffer";
    EXPECT_NE(pointers[1], lent.data()) << "without a lent buffer the camera uses its own";
    EXPECT_NEAR(sink.read([](FrameSink& s) { return s.m_last.back(); }), dshow::sources::ChartBlack,
                2);
    EXPECT_STREQ(name, "capture-stream");
}

TEST(SimulatedCameraStreaming, NoCallbackRunsAfterStopReturns) {
    SimulatedCamera camera("cam");
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};
    ASSERT_TRUE(SUCCEEDED(camera.start(
        [&](const BYTE*, LONG, LONGLONG) {
            inside = true;
            // The 20 ms sleep widens the window in which stop() arrives mid-callback.
            std::this_thread::sleep_for(20ms);  // widen the window in which stop() can arrive
            ++calls;
            inside = false;
        },
        {})));
    while (calls < 2)
        std::this_thread::sleep_for(1ms);
    camera.stop();
    // stop() must wait for a callback that is already running, so inside is false once it returns.
    EXPECT_FALSE(inside.load());
    const int after = calls;
    // 150 ms spans several frame intervals, so a callback still running after stop() would raise
    // the count.
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(calls.load(), after);
}

TEST(SimulatedCameraStreaming, StartAndStopRepeatAndFormatIsFixedWhileStreaming) {
    SimulatedCamera camera("cam");
    for (const CaptureFormat& format : {CaptureFormat{320, 240, 0}, CaptureFormat{800, 600, 0}}) {
        ASSERT_TRUE(camera.setFormat(format));
        FrameSink sink;
        ASSERT_TRUE(SUCCEEDED(camera.start(sink.callback(), {})));
        // While streaming, a second start fails and setFormat is refused, so the width is
        // unchanged.
        EXPECT_TRUE(FAILED(camera.start(sink.callback(), {}))) << "already streaming";
        EXPECT_FALSE(camera.setFormat({640, 480, 0}));
        EXPECT_EQ(camera.currentFormat().width, format.width);
        ASSERT_TRUE(sink.waitFor(2));
        camera.stop();
        camera.stop();  // a second stop is harmless
        sink.read([&](FrameSink& s) {
            // The first frame has the size of the format set before this start: height rows of
            // frameStride(width) bytes.
            EXPECT_EQ(s.m_sizes.front(), format.height * dshow::sources::frameStride(format.width));
            return 0;
        });
    }
}

TEST(SimulatedCameraStreaming, ControlsChangeSafelyWhileStreamingAndTheSweepMovesFocus) {
    SimulatedCamera camera("cam");
    camera.setFormat({320, 240, 0});
    FrameSink sink;
    ASSERT_TRUE(SUCCEEDED(camera.start(sink.callback(), {})));
    std::atomic<bool> done{false};
    // Every millisecond this thread sets Brightness and Noise and reads the controls, while frames
    // render.
    std::thread page([&] {
        for (int i = 0; !done; ++i) {
            camera.setControl(SimulatedCamera::Brightness, i % 50);
            camera.setControl(SimulatedCamera::Noise, i % 7);
            (void)camera.controls();
            std::this_thread::sleep_for(1ms);
        }
    });
    camera.setControl(SimulatedCamera::Focus, 100);
    camera.setControl(SimulatedCamera::FocusSweep, 1);
    ASSERT_TRUE(sink.waitFor(5));
    done = true;
    page.join();
    // With the sweep on, focus has moved above the 100 it started from once five frames have
    // arrived.
    EXPECT_GT(camera.controls()[SimulatedCamera::Focus].value, 100);
    camera.setControl(SimulatedCamera::FocusSweep, 0);
    camera.stop();
}

TEST(SimulatedCameraStreaming, DestroyingAStreamingCameraStopsIt) {
    std::atomic<int> calls{0};
    {
        SimulatedCamera camera("cam");
        // The camera goes out of scope while streaming, so its destructor has to end the thread.
        ASSERT_TRUE(SUCCEEDED(camera.start([&](const BYTE*, LONG, LONGLONG) { ++calls; }, {})));
        while (calls < 1)
            std::this_thread::sleep_for(1ms);
    }
    const int after = calls;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(calls.load(), after);
}

// The unplug seam: frames stop that long after each start, the stream ends as a removed
// V4L2 camera's does, and the next start streams again.
TEST(SimulatedCameraStreaming, UnplugSeamEndsEachStreamAsALostDevice) {
    // Each start streams for 300 ms and then ends as a lost device.
    SimulatedCamera camera("cam", 300ms);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FrameSink sink;
        std::mutex lock;
        std::condition_variable changed;
        std::vector<HRESULT> ends;  // guarded by lock
        const auto started = std::chrono::steady_clock::now();
        ASSERT_EQ(camera.start(sink.callback(),
                               [&](HRESULT reason) {
                                   std::lock_guard hold(lock);
                                   ends.push_back(reason);
                                   changed.notify_all();
                               }),
                  S_OK);
        EXPECT_FALSE(camera.lost());
        {
            std::unique_lock hold(lock);
            ASSERT_TRUE(changed.wait_for(hold, 10s, [&] { return !ends.empty(); }));
        }
        // The end comes no sooner than 300 ms after start, and by then lost() reports true.
        EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
        EXPECT_TRUE(camera.lost());
        const size_t delivered = sink.read([](FrameSink& s) { return s.m_sizes.size(); });
        EXPECT_GE(delivered, 1u) << "frames came before the unplug";
        std::this_thread::sleep_for(100ms);
        // The delivered count holds for 100 ms after the end, so no frame follows the unplug.
        EXPECT_EQ(sink.read([](FrameSink& s) { return s.m_sizes.size(); }), delivered)
            << "frames after the unplug";
        camera.stop();
        std::lock_guard hold(lock);
        // The end callback ran exactly once, even with the stop() that followed.
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(captureErrno(ends[0]), ENODEV);
        EXPECT_EQ(captureErrorText(ends[0]), "camera disconnected");
    }
}
