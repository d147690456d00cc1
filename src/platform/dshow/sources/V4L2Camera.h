// A Video4Linux2 camera, read through libv4l2 so that any format it can convert arrives as
// 24-bit B,G,R; frames are turned bottom-up and padded like every other source's.
#pragma once

#include <atomic>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "V4L2Device.h"
#include "StreamThread.h"
#include "V4L2Formats.h"
#include "dshow/CaptureSource.h"

struct v4l2_buffer;

namespace dshow::sources {

class V4L2Controls;
class V4L2MjpegDecoder;

class V4L2Camera final : public CaptureSource {
public:
    // Undecodable or damaged frames in a row that end a stream.
    static constexpr int MaxFailuresInRow = 8;
    // A stream that brings no frame for this long ends as lost (ETIMEDOUT).
    static constexpr int StallMs = 2000;
    // Few buffers, so that a frame waits at most one interval behind the newest.
    static constexpr unsigned BufferCount = 3;

    // Opens the device node; null when it is not a streaming capture device that libv4l2 can
    // deliver as BGR24 from a colour format, when it goes while its formats are listed, or
    // when it lists none. openErrno, when given, gets why a camera that was there could not
    // be opened: the errno of a refused open (EACCES, EBUSY), ENODEV for one unplugged while
    // it was listed, or the error its firmware gave when it could list nothing; 0 when the
    // node opened and was listed, is no camera, or had gone before it could be opened.
    static std::shared_ptr<V4L2Camera> open(const std::string& path,
                                            std::shared_ptr<V4L2Device> device = systemV4L2Device(),
                                            int* openErrno = nullptr);
    // The cameras among paths, ordered by bus, then card name; cameras sharing a card name
    // are told apart by their bus ("<card> (<bus>)"). A camera that could not be opened (see
    // open()) is reported to problems and, when given, added to unavailable. Controls are not
    // read until a camera's are asked for.
    static std::vector<std::shared_ptr<V4L2Camera>> openAll(
        const std::vector<std::string>& paths, const std::shared_ptr<V4L2Device>& device,
        std::ostream& problems, std::vector<UnavailableCamera>* unavailable = nullptr);
    ~V4L2Camera() override;  // stops streaming
    V4L2Camera(const V4L2Camera&) = delete;
    V4L2Camera& operator=(const V4L2Camera&) = delete;

    std::string friendlyName() const override;
    // Only while the camera is being listed, before it is handed out.
    void setFriendlyName(std::string name);
    std::string busInfo() const;
    // What tells this camera from any other from one listing to the next: its card and its
    // port, or its node when it names no port.
    std::string identity() const;
    // Each size at the rate the device read back when it last streamed it, else at the rate
    // it lists (0: none listed, so not known).
    std::vector<CaptureFormat> formats() const override;
    // Once streaming has started, its frame interval is the one the device reads back (0
    // when it names none).
    CaptureFormat currentFormat() const override;
    // Checks format against the offered ones and keeps it; the device gets it when streaming
    // starts.
    bool setFormat(const CaptureFormat& format) override;
    // Failures carry the device's errno (EBUSY: another program; ENOSPC: USB bandwidth).
    // After the device was lost, or when it has gone while stopped, the camera is looked for
    // again among the capture nodes by its port: a camera plugged back into the same port
    // streams again, whatever node number it came back as.
    HRESULT start(FrameCallback frames, EndCallback ended) override;
    void stop() override;  // not from within a callback
    std::vector<SourceControl> controls() const override;
    HRESULT setControl(size_t index, int value) override;
    bool lost() const override;
    void lendBuffers(BufferLender lender) override;

private:
    class Node;
    class Buffers;
    struct Mapping {
        void* start;
        size_t length;
    };
    // What the streaming thread receives from the device.
    struct Layout {
        CaptureFormat format;
        unsigned pixelformat = 0;  // V4L2_PIX_FMT_MJPEG or _BGR24
        size_t bytesPerLine = 0;   // BGR24 rows
    };

    V4L2Camera(std::shared_ptr<V4L2Device> device, std::unique_ptr<Node> node);
    HRESULT applyFormat(const Offer& offer, unsigned& pixelformat);  // caller holds m_runLock
    HRESULT refind();                                                // caller holds m_runLock
    CaptureFormat offeredLocked(size_t i) const;                     // caller holds m_lock
    std::shared_ptr<V4L2Controls> deviceControls() const;  // read from the device on first use
    std::shared_ptr<V4L2Controls> loadedControls() const;  // null until then
    void stream(const FrameCallback& frames, const EndCallback& ended, const Layout& layout);
    bool frameReady(int fd);  // streaming thread
    static bool unpack(const v4l2_buffer& buf, const Mapping& mapping, const Layout& layout,
                       V4L2MjpegDecoder& decoder, BYTE* frame);
    void streamEnded(const EndCallback& ended, HRESULT reason);

    const std::shared_ptr<V4L2Device> m_device;
    // Its descriptor is replaced only by refind(), while not streaming, and released by the
    // streaming thread when the stream is lost.
    const std::unique_ptr<Node> m_node;
    std::string m_path;           // guarded by m_runLock once listed
    std::string m_name;           // fixed once the camera is listed
    std::string m_bus;            // fixed after open
    std::string m_card;           // fixed after open
    std::string m_openedPath;     // fixed after open
    std::vector<Offer> m_offers;  // fixed after open
    mutable std::mutex m_controlsLock;
    // Guarded by m_controlsLock; set on first use and dropped only by refind(), while not
    // streaming; locks on its own; never used by the streaming thread.
    mutable std::shared_ptr<V4L2Controls> m_controls;

    mutable std::mutex m_lock;
    CaptureFormat m_format;  // guarded by m_lock
    // Guarded by m_lock; by offer, the interval the device read back when it last streamed
    // it, 0 until then.
    std::vector<LONGLONG> m_running;
    std::atomic<bool> m_lost{false};

    std::mutex m_runLock;                // serialises start, stop and format changes
    std::unique_ptr<Buffers> m_buffers;  // guarded by m_runLock; buffers of a running stream
    // Guarded by m_runLock; polled by the streaming thread beside the device.
    StreamThread m_stream{StreamThread::Wake::Descriptor};
    // Set under m_runLock while no streaming thread runs; that thread reads it without one.
    BufferLender m_lender;
};

}  // namespace dshow::sources
