// A kernel beneath the real libv4l2 and libv4lconvert, for tests. Both make their open, ioctl,
// mmap, munmap and close calls through syscall(), which this executable defines: calls on the
// nodes of the kernel's folder are served from its scripted cameras, every other call goes to
// the system. A node's descriptor is the read end of a pipe that holds one byte for each frame
// ready and is closed at its other end when the camera is unplugged, so that poll() on it
// behaves as on a video node.
//
// Cameras behave as UVC webcams: a capture node and a metadata node on the same bus, the
// nearest listed size and rate granted, buffers that stay mapped until unmapped, calls on a
// removed camera's descriptors failing with ENODEV, and node numbers given as the kernel
// gives them (the lowest free; a removed camera's numbers stay taken while a descriptor of it
// is open).
#pragma once

#include <linux/videodev2.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kernel/WinTypes.h"

struct ScriptedFormat {
    __u32 pixelformat = 0;
    std::vector<std::pair<__u32, __u32>> sizes;  // width, height
    std::vector<v4l2_fract> intervals;           // for every size, slowest first
    // Sizes whose VIDIOC_ENUM_FRAMEINTERVALS answers this errno instead of the list: EINVAL
    // for a size whose descriptor names no rate, EIO for firmware that fails the request.
    // The size still runs at the nearest of intervals, as G_PARM reads back.
    std::map<std::pair<__u32, __u32>, int> intervalErrors = {};
};

// A control as a UVC camera's firmware serves it: the driver asks the camera for the limits
// when the control is queried (also where a NEXT_CTRL walk reaches it), for the value on
// G_CTRL and sets it on S_CTRL, each time anew; a faulty camera fails each such call alike.
struct ScriptedControl {
    v4l2_queryctrl query{};  // id, type, name, limits, default and flags
    int value = 0;
    std::vector<std::string> menu;       // names by index, for menus; an empty name is a gap
    int queryError = 0;                  // errno of QUERYCTRL and QUERYMENU, 0: answers
    int readError = 0;                   // errno of G_CTRL
    int setError = 0;                    // errno of S_CTRL
    std::chrono::milliseconds delay{0};  // how long a failing call takes (a time-out)
    // The highest value the firmware keeps, below the maximum it reports; the driver answers
    // a set with the value it sent all the same.
    std::optional<int> firmwareMaximum;
};

struct ScriptedCamera {
    std::string card = "USB Camera";
    std::string bus = "usb-0000:00:14.0-1";
    std::vector<ScriptedFormat> formats;  // the first is the default
    std::vector<ScriptedControl> controls;
};

class ScriptedKernel {
public:
    // Serves syscall() until destroyed; one at a time.
    ScriptedKernel();
    ~ScriptedKernel();
    ScriptedKernel(const ScriptedKernel&) = delete;
    ScriptedKernel& operator=(const ScriptedKernel&) = delete;

    // Where the nodes appear, as /dev holds them.
    const std::string& folder() const { return m_folder; }
    // Plugs a camera in; returns its handle for the calls below.
    int plug(const ScriptedCamera& camera);
    void unplug(int camera);
    // Unplugs the camera as its calls-th ioctl of request from now on arrives, which then
    // fails with ENODEV, as a call in flight does when the cable is pulled.
    void unplugOnCall(int camera, unsigned long request, int calls = 1);
    // The ioctls of request the camera's nodes have had.
    int calls(int camera, unsigned long request);
    // The path of the camera's capture node.
    std::string capturePath(int camera);
    // A frame the camera captured: written into the oldest queued buffer (payload bytes, the
    // rest of the buffer untouched), or dropped, as a driver drops it, when none is queued.
    // True when a buffer took it.
    bool capture(int camera, const std::vector<BYTE>& payload);
    v4l2_pix_format format(int camera);
    v4l2_fract interval(int camera);
    bool streaming(int camera);
    // Descriptors open on the camera's nodes, by anyone.
    int openDescriptors(int camera);
    // How many calls reached the camera's control id (QUERYCTRL, by id or walked to,
    // QUERYMENU, G_CTRL, S_CTRL), and the value it holds.
    int controlCalls(int camera, __u32 id);
    int controlValue(int camera, __u32 id);

    // syscall() for the calls it serves: true with result set (-1 with errno on failure).
    bool serve(long number, const long (&args)[6], long& result);

private:
    struct Buffer;
    struct Device;
    struct Open {
        std::shared_ptr<Device> device;
        bool metadata = false;
        int writeEnd = -1;
    };

    int lowestFreeNumber() const;  // caller holds m_lock
    void unplugLocked(Device& device);
    long open(const char* path);
    long close(int fd);
    long ioctl(Open& open, int fd, unsigned long request, void* arg);
    long videoIoctl(Open& open, int fd, unsigned long request, void* arg);
    long streamIoctl(Device& device, int fd, unsigned long request, void* arg);
    long controlIoctl(Device& device, unsigned long request, void* arg);
    long mmap(Open& open, size_t length, int prot, int flags, long offset);
    void freeBuffers(Device& device);

    std::string m_folder;
    std::mutex m_lock;
    std::vector<std::shared_ptr<Device>> m_devices;  // guarded by m_lock, as is m_open
    std::map<int, Open> m_open;                      // by descriptor (a pipe's read end)
};

// Frame payloads of one colour: Y, U and V bytes in the format's own layout.
std::vector<BYTE> yuyvFrame(__u32 width, __u32 height, BYTE y, BYTE u, BYTE v);
std::vector<BYTE> nv12Frame(__u32 width, __u32 height, BYTE y, BYTE u, BYTE v);
