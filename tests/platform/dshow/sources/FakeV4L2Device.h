// A scripted V4L2 device for tests: nodes with capabilities, the kernel's formats, sizes and
// intervals, which libv4l2's conversions are derived from as libv4l2 derives them, and
// controls; results queued for any ioctl, and a stream of scripted steps (frames, errors,
// stalls) that poll and VIDIOC_DQBUF play back.
#pragma once

#include <linux/videodev2.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dshow/sources/V4L2Device.h"
#include "kernel/WinTypes.h"

struct FakeControl {
    v4l2_queryctrl query{};
    int value = 0;
    std::map<int, std::string> menu;  // the indices QUERYMENU names
    // QUERYCTRL fails with this errno for the control, also where a NEXT_CTRL walk reaches it
    // (a UVC control whose limits the camera does not give).
    int queryError = 0;
    int readError = 0;  // G_CTRL fails with this errno
};

// One step of a stream. Frames and dequeue errors become ready together, so that poll
// reports them at once; the others are what one poll returns.
struct FakeStep {
    enum class Kind { Ready, PollTimeout, PollError, PollErrno };
    struct Item {
        int error = 0;                   // the dequeue fails with this errno instead
        BYTE id = 0;                     // every image byte of the frame
        __u32 flags = 0;                 // V4L2_BUF_FLAG_*
        std::optional<__u32> bytesused;  // default: the whole image, or the payload
        std::vector<BYTE> payload;       // a compressed frame, in place of id bytes
    };
    Kind kind = Kind::Ready;
    std::vector<Item> items;  // Ready
    int error = 0;            // PollErrno
};
FakeStep frames(std::initializer_list<BYTE> ids);
FakeStep dequeueError(int error);
FakeStep badFrame(BYTE id, __u32 flags, std::optional<__u32> bytesused = std::nullopt);
FakeStep compressedFrame(std::vector<BYTE> payload);
FakeStep pollResult(FakeStep::Kind kind, int error = 0);

struct FakeNode {
    v4l2_capability cap{};
    // The kernel's own; ENUM_FMT adds libv4l2's conversions (FakeLibV4L2.h).
    std::vector<v4l2_fmtdesc> formats;
    std::map<__u32, std::vector<v4l2_frmsizeenum>> sizes;  // by the kernel's pixel format
    std::map<std::tuple<__u32, __u32, __u32>, std::vector<v4l2_frmivalenum>>
        intervals;          // by the kernel's format, width, height
    v4l2_pix_format pix{};  // the current format
    // On libv4l's list of cameras mounted upside down: libv4l2 shows only its conversions.
    bool upsideDown = false;
    std::optional<v4l2_fract> acceptedInterval;  // what S_PARM settles on
    std::vector<FakeControl> controls;           // by increasing id
    bool walksControls = true;                   // V4L2_CTRL_FLAG_NEXT_CTRL
    int openError = 0;
    unsigned maxBuffers = 4;
};

// A UVC webcam: MJPEG at 30 fps at 640 x 480, 1280 x 720 and 1920 x 1080; YUYV at 30, 10 and
// 5 fps there (so libv4l2's BGR24 too); brightness,
// auto_exposure {1, 3}, focus_absolute, focus_automatic_continuous.
FakeNode uvcWebcam(const char* card = "HD Webcam", const char* bus = "usb-0000:00:14.0-1");
v4l2_fmtdesc fakeFormat(__u32 pixelformat, __u32 flags = 0);
v4l2_frmsizeenum discreteSize(__u32 width, __u32 height);

class FakeV4L2Device final : public dshow::sources::V4L2Device {
public:
    void add(const std::string& path, FakeNode node);
    // The next count calls of request fail with error (EINTR included).
    void failNext(unsigned long request, int error, int count = 1);
    void play(FakeStep step);
    // Waits until every scripted step has been played and the camera polls again.
    bool waitIdle(int timeoutMs = 5000);
    // The cameras are removed, as the kernel removes them: their nodes go, and calls on the
    // descriptors open on them fail as on a removed device. Each such descriptor keeps its
    // node's number taken until it is closed.
    void unplug();
    // The cameras are back, each as /dev/videoN with the lowest N that is free; descriptors
    // opened before stay dead.
    void plugBackIn();
    // Runs inside VIDIOC_S_CTRL before it takes effect, without the device's lock.
    std::function<void(unsigned id, int value)> beforeSet;
    // Runs after a successful VIDIOC_S_CTRL, with the device's lock (may change controls).
    std::function<void(FakeNode& node, unsigned id, int value)> afterSet;
    // Runs in VIDIOC_STREAMON, with the device's lock.
    std::function<void(FakeNode& node)> onStreamOn;

    FakeNode node(const std::string& path);
    int queuedBuffers();
    int controlValue(unsigned id);
    unsigned requestedBuffers();
    int openDescriptors();
    v4l2_fract interval();
    // How many times request has been made, failed calls included.
    int calls(unsigned long request);

    int open(const std::string& path, int flags) override;
    int close(int fd) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    void* mmap(size_t length, int prot, int flags, int fd, int64_t offset) override;
    int munmap(void* start, size_t length) override;
    int poll(pollfd* fds, nfds_t count, int timeoutMs) override;
    std::vector<std::string> nodes() override;

private:
    struct Buffer {
        std::vector<BYTE> memory;
        bool queued = false;
        bool mapped = false;
    };
    int fail(int error);
    int controlIoctl(FakeNode& node, unsigned long request, void* arg,
                     std::unique_lock<std::mutex>& lock);
    int streamIoctl(FakeNode& node, int fd, unsigned long request, void* arg);
    FakeNode* nodeOf(int fd);

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<std::string, FakeNode> m_nodes;  // guarded by m_lock, as is everything below
    std::vector<FakeNode> m_removed;          // unplugged, to come back
    std::map<int, std::string> m_open;
    int m_nextFd = 100;
    std::map<unsigned long, std::deque<int>> m_failures;
    std::map<unsigned long, int> m_calls;
    std::deque<FakeStep> m_steps;
    std::deque<FakeStep::Item> m_ready;
    std::vector<Buffer> m_buffers;
    int m_bufferOwner = -1;  // the descriptor that requested them
    bool m_streaming = false;
    bool m_unplugged = false;
    std::set<int> m_gone;    // descriptors of a removed device
    bool m_waiting = false;  // a poll is waiting for a step
    unsigned m_sequence = 0;
    v4l2_fract m_interval{1, 30};
};
