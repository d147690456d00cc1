// A Video4Linux2 camera, read through libv4l2 so that any format it can convert arrives as
// 24-bit B,G,R; frames are turned bottom-up and padded like every other source's.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dshow/CaptureSource.h"

class V4L2Camera final : public CaptureSource {
public:
    // Opens the device node; null when it is not a streaming capture device that libv4l2 can
    // deliver as BGR24.
    static std::shared_ptr<V4L2Camera> open(const std::string& path);
    ~V4L2Camera() override;  // stops streaming
    V4L2Camera(const V4L2Camera&) = delete;
    V4L2Camera& operator=(const V4L2Camera&) = delete;

    std::string friendlyName() const override;
    std::vector<CaptureFormat> formats() const override;
    CaptureFormat currentFormat() const override;
    bool setFormat(const CaptureFormat& format) override;
    bool start(FrameCallback callback) override;
    void stop() override;  // not from within the frame callback
    std::vector<SourceControl> controls() const override;
    bool setControl(size_t index, int value) override;

private:
    class Fd;
    class Stream;

    V4L2Camera();
    bool applyFormat(const CaptureFormat& format);
    void stream(FrameCallback callback);

    std::unique_ptr<Fd> m_fd;
    std::string m_name;
    std::vector<CaptureFormat> m_formats;  // fixed after open

    mutable std::mutex m_lock;              // also serialises control ioctls
    CaptureFormat m_format;                 // guarded by m_lock
    std::vector<SourceControl> m_controls;  // guarded by m_lock
    std::vector<unsigned> m_controlIds;     // fixed after open, one per control

    std::mutex m_runLock;              // serialises start, stop and format changes
    std::unique_ptr<Stream> m_stream;  // guarded by m_runLock; buffers of a running stream
    std::unique_ptr<Fd> m_wake;        // guarded by m_runLock; eventfd that ends the thread
    std::thread m_thread;              // guarded by m_runLock
};
