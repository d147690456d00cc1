/*
 * Tests V4L2Camera against the machine's real device nodes. open returns null for paths that are
 * not capture devices. Where a camera is found under /dev, it must deliver at least three frames
 * of the current format's bottom-up size and keep each writable control within its range. Without
 * such a device the streaming test is skipped.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "dshow/sources/FrameLayout.h"
#include "dshow/sources/V4L2Camera.h"

using dshow::sources::V4L2Camera;
using namespace std::chrono_literals;

TEST(V4L2Camera, NodesThatAreNoCaptureDeviceAreRefused) {
    EXPECT_EQ(V4L2Camera::open("/dev/null"), nullptr);
    EXPECT_EQ(V4L2Camera::open("/nonexistent/video0"), nullptr);
}

// Runs only where a camera is attached.
TEST(V4L2Camera, StreamsBottomUpFramesOfTheCurrentFormat) {
    std::shared_ptr<V4L2Camera> camera;
    std::error_code error;
    // The error_code overload makes an unreadable /dev yield no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        if (entry.path().filename().string().starts_with("video") &&
            (camera = V4L2Camera::open(entry.path())))
            break;
    }
    if (!camera)
        GTEST_SKIP() << "no V4L2 capture device";

    ASSERT_FALSE(camera->formats().empty());
    const CaptureFormat format = camera->currentFormat();
    std::atomic<int> frames{0};
    std::atomic<LONG> wrongSize{0};
    // Every frame must be height rows of frameStride(width) bytes.
    const LONG expected = format.height * dshow::sources::frameStride(format.width);
    ASSERT_TRUE(SUCCEEDED(camera->start(
        [&](const BYTE*, LONG bytes, LONGLONG) {
            if (bytes != expected)
                wrongSize = bytes;
            ++frames;
        },
        {})));
    // setFormat is refused while streaming, even for the current format.
    EXPECT_FALSE(camera->setFormat(format));
    // Waits up to 500 x 10 ms, five seconds, for three frames.
    for (int i = 0; i < 500 && frames < 3; ++i)
        std::this_thread::sleep_for(10ms);
    camera->stop();
    EXPECT_GE(frames.load(), 3);
    EXPECT_EQ(wrongSize.load(), 0);
    for (size_t i = 0; i < camera->controls().size(); ++i) {
        const SourceControl c = camera->controls()[i];
        // Nonzero flags mark a control that is disabled or read-only, so a set would be refused.
        if (c.flags != 0)
            continue;  // the device refuses these now
        // A value 1000 above the maximum is accepted and stored clamped; the old value is then put
        // back.
        const HRESULT hr = camera->setControl(i, c.maximum + 1000);
        EXPECT_EQ(hr, S_OK) << c.name << ": " << captureErrorText(hr);
        EXPECT_LE(camera->controls()[i].value, c.maximum) << c.name;
        EXPECT_EQ(camera->setControl(i, c.value), S_OK) << c.name;
    }
}
