/*
 * Emulates a V4L2 camera driver inside the test process by taking over the C library's syscall().
 * Opens of paths under a private temporary folder, and ioctl, mmap and close on the descriptors
 * handed out for them, are answered from in-memory Device models; every other call goes to the
 * system. Tests plug ScriptedCameras, which get node files and numbers, then drive frames with
 * capture(), which fills the oldest queued buffer and writes a byte to the owner descriptor's pipe
 * so that poll and DQBUF see it. Unplugging removes the node files and closes the pipes' write
 * ends. One mutex serialises test calls and served system calls, and only one kernel may be active
 * at a time.
 */
#include "ScriptedKernel.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

// mmap divides the offset by this to get the buffer index back, so buffer 3 is offset 0x300000,
// and any offset that is not a multiple is refused.
constexpr long BufferSpacing = 0x100000;  // offsets QUERYBUF hands out for mmap
// REQBUFS clamps the requested count to this, so asking for 64 buffers grants 32.
constexpr unsigned MaxBuffers = 32;

// The kernel that syscall() routes to. The constructor claims it by compare-exchange, so a second
// live kernel throws, and the destructor clears it before releasing anything.
std::atomic<ScriptedKernel*> active{nullptr};

// Sets errno and returns -1, the raw convention that serve() passes straight back out of
// syscall().
long failure(int error) {
    errno = error;
    return -1;
}

template <size_t N>
void setText(__u8 (&field)[N], const std::string& text) {
    // At most N-1 bytes are copied and the last byte is left as it was, so callers zero the field
    // first to get a terminator.
    std::strncpy(reinterpret_cast<char*>(field), text.c_str(), N - 1);
}

// Row stride: YUYV takes 2 bytes per pixel (640 gives 1280), NV12 gives its 1-byte luma row, MJPEG
// has no stride and gets 0, and any other format is taken as 3 bytes per pixel.
__u32 bytesPerLine(__u32 pixelformat, __u32 width) {
    switch (pixelformat) {
    case V4L2_PIX_FMT_YUYV: return width * 2;
    case V4L2_PIX_FMT_NV12: return width;
    case V4L2_PIX_FMT_MJPEG: return 0;
    default: return width * 3;
    }
}

// NV12 is a full luma plane plus half as much chroma (640x480 gives 460800). YUYV and MJPEG
// reserve 2 bytes per pixel (614400), and any other format 3.
__u32 imageSize(__u32 pixelformat, __u32 width, __u32 height) {
    switch (pixelformat) {
    case V4L2_PIX_FMT_NV12: return width * height * 3 / 2;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_MJPEG: return width * height * 2;
    default: return width * height * 3;
    }
}

double seconds(const v4l2_fract& f) {
    // A zero denominator yields 0 instead of dividing; 1/30 gives about 0.0333.
    return f.denominator ? double(f.numerator) / f.denominator : 0;
}

}  // namespace

// One capture buffer backed by a memfd. capture() writes through the kernel's view, and a client's
// mapping of the same memfd sees those bytes.
struct ScriptedKernel::Buffer {
    int memfd = -1;
    BYTE* view = nullptr;  // the kernel's own mapping
    size_t mapped = 0;     // its length, whole pages
    // Filled in by capture() and reported back by DQBUF; zero until the buffer is first filled.
    __u32 bytesused = 0;
    __u32 sequence = 0;
    timeval timestamp{};
};

// A control call that reached the camera; a faulty one fails after its delay.
struct ScriptedControlCall {
    ScriptedControl& control;
    std::map<__u32, int>& calls;
    // Each call counts against the control id whether it fails or not. A scripted error is
    // returned only after the control's delay, which is slept with the kernel's lock held, so
    // every other served call waits too.
    long fault(int error) {
        ++calls[control.query.id];
        if (!error)
            return 0;
        std::this_thread::sleep_for(control.delay);
        return failure(error);
    }
};

// Held by shared pointer both in the kernel's device list and in each Open, so a descriptor keeps
// its Device after the camera is unplugged.
struct ScriptedKernel::Device {
    ScriptedCamera camera;
    bool present = true;
    // Both node numbers stay -1 until plug() assigns them.
    int captureNumber = -1;
    int metadataNumber = -1;
    v4l2_pix_format pix{};
    v4l2_fract interval{};
    std::vector<Buffer> buffers;
    int owner = -1;  // the descriptor that requested the buffers
    bool streaming = false;
    std::deque<unsigned> queued;  // in the order they were queued
    // Buffers filled by capture() and awaiting DQBUF, oldest first.
    std::deque<unsigned> done;
    // Stamped on each captured frame; neither STREAMOFF nor freeing the buffers resets it.
    unsigned sequence = 0;
    std::map<__u32, int> controlCalls;  // by control id
    unsigned long unplugRequest = 0;    // unplugOnCall()
    // Counts down on each matching ioctl; the device unplugs when it reaches zero.
    int unplugCalls = 0;
    // Every ioctl is counted here, including the ones that fail.
    std::map<unsigned long, int> calls;  // by request

    // Returns the first scripted control with this id, or nullptr.
    ScriptedControl* control(__u32 id) {
        for (ScriptedControl& c : camera.controls)
            if (c.query.id == id)
                return &c;
        return nullptr;
    }
    const ScriptedFormat* find(__u32 pixelformat) const {
        for (const ScriptedFormat& f : camera.formats)
            if (f.pixelformat == pixelformat)
                return &f;
        return nullptr;
    }
    // Only an exact width and height match counts as listed.
    bool lists(const ScriptedFormat& f, __u32 width, __u32 height) const {
        return std::ranges::count(f.sizes, std::pair(width, height)) > 0;
    }
    // The format granted for pix, as UVC grants it: the format itself or the default one,
    // the listed size nearest in area, and the rate kept when the new format lists it.
    v4l2_pix_format settle(const v4l2_pix_format& wanted) const {
        const ScriptedFormat* f = find(wanted.pixelformat);
        // An unknown format falls back to the first listed one, so a camera must list at least one
        // format.
        if (!f)
            f = &camera.formats.front();
        // The distance is the area of the two rectangles' symmetric difference, both anchored at
        // one corner. For a wanted 1000x700, 1280x720 scores 921600+700000-2*700000 = 221600 and
        // 640x480 scores 307200+700000-2*307200 = 392800, so 1280x720 wins.
        auto distance = [&](const std::pair<__u32, __u32>& s) {
            const long overlap =
                long(std::min(s.first, wanted.width)) * long(std::min(s.second, wanted.height));
            return long(s.first) * s.second + long(wanted.width) * wanted.height - 2 * overlap;
        };
        // On a tie the earlier listed size wins; the sizes list must not be empty.
        const auto size = std::ranges::min_element(f->sizes, {}, distance);
        v4l2_pix_format pix{};
        pix.pixelformat = f->pixelformat;
        pix.width = size->first;
        pix.height = size->second;
        pix.field = V4L2_FIELD_NONE;
        pix.bytesperline = bytesPerLine(pix.pixelformat, pix.width);
        pix.sizeimage = imageSize(pix.pixelformat, pix.width, pix.height);
        pix.colorspace = V4L2_COLORSPACE_SRGB;
        return pix;
    }
    // Picks the interval of the current format closest in seconds, with the first listed winning a
    // tie. For a list of 1/30 and 1/15 and a wanted 1/25 (0.04 s), the gaps are about 0.0067 and
    // 0.0267, so 1/30 is chosen.
    v4l2_fract nearestInterval(const v4l2_fract& wanted) const {
        const ScriptedFormat& f = *find(pix.pixelformat);
        return *std::ranges::min_element(f.intervals, {}, [&](const v4l2_fract& i) {
            return std::abs(seconds(i) - seconds(wanted));
        });
    }
};

ScriptedKernel::ScriptedKernel() {
    // mkdtemp fills in the Xs in place and creates the folder that holds the node files.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tessaro-kernel-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no folder for the scripted kernel's nodes");
    m_folder = pattern;
    ScriptedKernel* none = nullptr;
    if (!active.compare_exchange_strong(none, this))
        throw std::logic_error("one scripted kernel at a time");
}

ScriptedKernel::~ScriptedKernel() {
    // Routing stops first so that no system call reaches a kernel that is being torn down; then
    // both pipe ends of each still-open descriptor are closed.
    active = nullptr;
    for (auto& [fd, open] : m_open) {
        ::close(fd);
        ::close(open.writeEnd);
    }
    for (const auto& device : m_devices)
        freeBuffers(*device);
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

// A node's number is taken while its camera is present, and after it was removed while a
// descriptor of that node is open.
int ScriptedKernel::lowestFreeNumber() const {
    auto taken = [&](int n) {
        const bool present = std::ranges::any_of(m_devices, [&](const auto& d) {
            return d->present && (d->captureNumber == n || d->metadataNumber == n);
        });
        return present || std::ranges::any_of(m_open, [&](const auto& o) {
                   const Open& open = o.second;
                   return n == (open.metadata ? open.device->metadataNumber
                                              : open.device->captureNumber);
               });
    };
    // Scans upward from 0. If a present camera holds 0 and 1 and an open descriptor still holds an
    // unplugged camera's 2, the result is 3.
    int n = 0;
    while (taken(n))
        ++n;
    return n;
}

// Returns the camera's index in the device list, which every other test method takes as its
// handle.
int ScriptedKernel::plug(const ScriptedCamera& camera) {
    std::lock_guard lock(m_lock);
    auto device = std::make_shared<Device>();
    device->camera = camera;
    // The capture node registers first, then the metadata node.
    device->captureNumber = lowestFreeNumber();
    device->metadataNumber = device->captureNumber;  // taken while the next is sought
    // Pushing the device before the second search lets lowestFreeNumber see the capture number as
    // taken, so on an empty kernel capture gets 0 and metadata gets 1.
    m_devices.push_back(device);
    device->metadataNumber = lowestFreeNumber();
    const ScriptedFormat& first = camera.formats.front();
    v4l2_pix_format wanted{};
    wanted.pixelformat = first.pixelformat;
    wanted.width = first.sizes.front().first;
    wanted.height = first.sizes.front().second;
    // The first format at its first size goes through settle, so the initial stride and image size
    // are worked out the same way S_FMT works them out.
    device->pix = device->settle(wanted);
    // The starting interval is the last one listed for the first format.
    device->interval = first.intervals.back();
    for (int n : {device->captureNumber, device->metadataNumber})
        std::ofstream(m_folder + "/video" + std::to_string(n));
    return static_cast<int>(m_devices.size() - 1);
}

void ScriptedKernel::unplug(int camera) {
    std::lock_guard lock(m_lock);
    // The Device is never erased from the list, so camera handles stay valid after unplug.
    unplugLocked(*m_devices.at(static_cast<size_t>(camera)));
}

// The given number of matching ioctls on any of the camera's descriptors unplugs it before the
// last one is served, so that call itself fails with ENODEV. A count of zero or less never fires,
// and a later call replaces the setting.
void ScriptedKernel::unplugOnCall(int camera, unsigned long request, int calls) {
    std::lock_guard lock(m_lock);
    Device& device = *m_devices.at(static_cast<size_t>(camera));
    device.unplugRequest = request;
    device.unplugCalls = calls;
}

int ScriptedKernel::calls(int camera, unsigned long request) {
    std::lock_guard lock(m_lock);
    // A request never made reads as 0; operator[] inserts it.
    return m_devices.at(static_cast<size_t>(camera))->calls[request];
}

// The caller holds m_lock. Buffers stay allocated and the numbers become free again once no
// descriptor of the node is open.
void ScriptedKernel::unplugLocked(Device& device) {
    device.present = false;
    device.streaming = false;
    for (int n : {device.captureNumber, device.metadataNumber})
        std::filesystem::remove(m_folder + "/video" + std::to_string(n));
    // Poll then reports a hang-up on every descriptor of it.
    for (auto& [fd, open] : m_open) {
        // The check against -1 keeps a second unplug from closing the write end again.
        if (open.device.get() == &device && open.writeEnd >= 0) {
            ::close(open.writeEnd);
            open.writeEnd = -1;
        }
    }
}

std::string ScriptedKernel::capturePath(int camera) {
    std::lock_guard lock(m_lock);
    return m_folder + "/video" +
           std::to_string(m_devices.at(static_cast<size_t>(camera))->captureNumber);
}

bool ScriptedKernel::capture(int camera, const std::vector<BYTE>& payload) {
    std::lock_guard lock(m_lock);
    Device& device = *m_devices.at(static_cast<size_t>(camera));
    // The payload is dropped, and false returned, when the camera is gone, not streaming or has no
    // buffer queued.
    if (!device.present || !device.streaming || device.queued.empty())
        return false;
    const unsigned index = device.queued.front();
    device.queued.pop_front();
    Buffer& buffer = device.buffers[index];
    // A payload longer than sizeimage is cut short: 700000 bytes into a 640x480 YUYV buffer keeps
    // 614400. A shorter payload simply leaves bytesused smaller.
    const size_t size = std::min<size_t>(payload.size(), device.pix.sizeimage);
    std::copy_n(payload.begin(), size, buffer.view);
    buffer.bytesused = static_cast<__u32>(size);
    buffer.sequence = device.sequence++;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Microseconds on the monotonic clock, which DQBUF declares through
    // V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC.
    buffer.timestamp = {now.tv_sec, now.tv_nsec / 1000};
    device.done.push_back(index);
    // One byte per done buffer goes into the owner's pipe, so the client's descriptor polls
    // readable while frames wait, and each DQBUF reads one byte back. A failed write is ignored.
    const BYTE ready = 1;
    for (const auto& [fd, open] : m_open)
        if (fd == device.owner) [[maybe_unused]]
            const auto written = ::write(open.writeEnd, &ready, 1);
    return true;
}

v4l2_pix_format ScriptedKernel::format(int camera) {
    std::lock_guard lock(m_lock);
    // These getters take the lock so that they read state consistent with any served call; at()
    // throws for an unknown handle.
    return m_devices.at(static_cast<size_t>(camera))->pix;
}

v4l2_fract ScriptedKernel::interval(int camera) {
    std::lock_guard lock(m_lock);
    return m_devices.at(static_cast<size_t>(camera))->interval;
}

bool ScriptedKernel::streaming(int camera) {
    std::lock_guard lock(m_lock);
    return m_devices.at(static_cast<size_t>(camera))->streaming;
}

int ScriptedKernel::openDescriptors(int camera) {
    std::lock_guard lock(m_lock);
    const Device* device = m_devices.at(static_cast<size_t>(camera)).get();
    return static_cast<int>(std::ranges::count_if(
        m_open, [&](const auto& o) { return o.second.device.get() == device; }));
}

int ScriptedKernel::controlCalls(int camera, __u32 id) {
    std::lock_guard lock(m_lock);
    // Counts only the calls that reached the camera: QUERYCTRL on real controls, QUERYMENU, G_CTRL
    // and S_CTRL, but not class headings.
    return m_devices.at(static_cast<size_t>(camera))->controlCalls[id];
}

int ScriptedKernel::controlValue(int camera, __u32 id) {
    std::lock_guard lock(m_lock);
    return m_devices.at(static_cast<size_t>(camera))->control(id)->value;
}

// Only the kernel's own view is unmapped; a client mapping of the memfd keeps its pages alive
// until the client unmaps them.
void ScriptedKernel::freeBuffers(Device& device) {
    for (Buffer& b : device.buffers) {
        ::munmap(b.view, b.mapped);
        ::close(b.memfd);
    }
    device.buffers.clear();
    device.queued.clear();
    device.done.clear();
    device.streaming = false;
    // Leftover readiness bytes are drained from the owner's pipe so that a later set of buffers
    // does not start out looking ready.
    if (const auto owner = m_open.find(device.owner); owner != m_open.end()) {
        BYTE drained;
        while (::read(owner->first, &drained, 1) == 1) {
        }
    }
    device.owner = -1;
}

// The caller holds m_lock. Open flags are ignored, and every open gets its own pipe.
long ScriptedKernel::open(const char* path) {
    const std::string prefix = m_folder + "/video";
    const std::string name = path;
    // For ".../video1" the number is 1; the equality check below rejects spellings such as
    // "video01" or "video1x".
    const int number = std::atoi(name.c_str() + prefix.size());
    std::shared_ptr<Device> device;
    bool metadata = false;
    for (const auto& d : m_devices) {
        // Unplugged cameras are skipped, so their paths fail with ENOENT even while their numbers
        // are still held.
        if (d->present && (d->captureNumber == number || d->metadataNumber == number)) {
            device = d;
            metadata = d->metadataNumber == number;
        }
    }
    if (!device || name != prefix + std::to_string(number))
        return failure(ENOENT);
    int ends[2];
    // The read end becomes the client's descriptor, a real one that poll and close accept, and the
    // write end signals frames. O_NONBLOCK lets the drain loops stop once the pipe is empty.
    if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return -1;
    m_open[ends[0]] = {device, metadata, ends[1]};
    return ends[0];
}

long ScriptedKernel::close(int fd) {
    // serve() only calls this for a descriptor found in m_open.
    const auto it = m_open.find(fd);
    // The kernel frees a descriptor's buffers with it; mappings stay until unmapped.
    if (it->second.device->owner == fd)
        freeBuffers(*it->second.device);
    if (it->second.writeEnd >= 0)
        ::close(it->second.writeEnd);
    m_open.erase(it);
    return ::close(fd);
}

long ScriptedKernel::ioctl(Open& open, int fd, unsigned long request, void* arg) {
    Device& device = *open.device;
    // The call is counted before any check, so calls made after an unplug count too.
    ++device.calls[request];
    // The armed count is checked before presence, so the call that triggers the unplug fails with
    // ENODEV.
    if (device.present && device.unplugCalls > 0 && request == device.unplugRequest &&
        --device.unplugCalls == 0)
        unplugLocked(device);
    if (!device.present)
        return failure(ENODEV);
    if (request == VIDIOC_QUERYCAP) {
        auto* cap = static_cast<v4l2_capability*>(arg);
        *cap = {};
        setText(cap->driver, "uvcvideo");
        setText(cap->card, device.camera.card);
        setText(cap->bus_info, device.camera.bus);
        cap->version = (6 << 16) | (1 << 8);  // 6.1.0
        cap->capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING |
                            V4L2_CAP_EXT_PIX_FORMAT | V4L2_CAP_DEVICE_CAPS;
        // capabilities reports both node kinds, while device_caps tells this node's kind.
        cap->device_caps = (open.metadata ? V4L2_CAP_META_CAPTURE : V4L2_CAP_VIDEO_CAPTURE) |
                           V4L2_CAP_STREAMING | V4L2_CAP_EXT_PIX_FORMAT;
        return 0;
    }
    // A metadata node answers only QUERYCAP.
    if (open.metadata)
        return failure(ENOTTY);
    return videoIoctl(open, fd, request, arg);
}

long ScriptedKernel::videoIoctl(Open& open, int fd, unsigned long request, void* arg) {
    Device& device = *open.device;
    switch (request) {
    case VIDIOC_ENUM_FMT: {
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        // Enumeration ends with EINVAL once the index passes the last format.
        if (d->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || d->index >= device.camera.formats.size())
            return failure(EINVAL);
        const __u32 index = d->index;
        *d = {};
        d->index = index;
        d->type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        d->pixelformat = device.camera.formats[index].pixelformat;
        d->flags = d->pixelformat == V4L2_PIX_FMT_MJPEG ? V4L2_FMT_FLAG_COMPRESSED : 0;
        // The description is the four bytes of the pixel format code; the zeroed struct terminates
        // it.
        std::memcpy(d->description, &d->pixelformat, 4);
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* s = static_cast<v4l2_frmsizeenum*>(arg);
        const ScriptedFormat* f = device.find(s->pixel_format);
        if (!f || s->index >= f->sizes.size())
            return failure(EINVAL);
        s->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        s->discrete = {f->sizes[s->index].first, f->sizes[s->index].second};
        return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        auto* i = static_cast<v4l2_frmivalenum*>(arg);
        const ScriptedFormat* f = device.find(i->pixel_format);
        // Every listed size of a format shares one interval list; an unlisted size or an index
        // past the end gives EINVAL.
        if (!f || !device.lists(*f, i->width, i->height) || i->index >= f->intervals.size())
            return failure(EINVAL);
        // A size scripted in intervalErrors fails with its own error for every index within range,
        // checked after the range test.
        if (const auto error = f->intervalErrors.find({i->width, i->height});
            error != f->intervalErrors.end())
            return failure(error->second);
        i->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        i->discrete = f->intervals[i->index];
        return 0;
    }
    case VIDIOC_G_FMT:
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return failure(EINVAL);
        if (request == VIDIOC_G_FMT) {
            f->fmt.pix = device.pix;
            return 0;
        }
        // S_FMT is refused while buffers are allocated; TRY_FMT settles the format without storing
        // anything.
        if (request == VIDIOC_S_FMT && !device.buffers.empty())
            return failure(EBUSY);
        // The caller's pix is replaced whole, so any field settle does not set comes back zero.
        f->fmt.pix = device.settle(f->fmt.pix);
        if (request == VIDIOC_S_FMT) {
            device.pix = f->fmt.pix;
            // A new format keeps the old interval when it lists it and otherwise takes the nearest
            // one it lists.
            device.interval = device.nearestInterval(device.interval);
        }
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* p = static_cast<v4l2_streamparm*>(arg);
        if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE)
            return failure(EINVAL);
        // S_PARM is accepted even while streaming, and the reply carries the interval actually
        // chosen.
        if (request == VIDIOC_S_PARM)
            device.interval = device.nearestInterval(p->parm.capture.timeperframe);
        p->parm.capture = {};
        p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        p->parm.capture.timeperframe = device.interval;
        return 0;
    }
    case VIDIOC_ENUMINPUT: {
        auto* input = static_cast<v4l2_input*>(arg);
        // Only input 0 exists.
        if (input->index != 0)
            return failure(EINVAL);
        *input = {};
        setText(input->name, "Camera 1");
        input->type = V4L2_INPUT_TYPE_CAMERA;
        return 0;
    }
    case VIDIOC_G_INPUT: *static_cast<int*>(arg) = 0; return 0;
    case VIDIOC_QUERYCTRL:
    case VIDIOC_QUERYMENU:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: return controlIoctl(device, request, arg);
    case VIDIOC_QUERY_EXT_CTRL:
    case VIDIOC_G_EXT_CTRLS:
    case VIDIOC_S_EXT_CTRLS:
    // Extended control requests get EINVAL whatever their argument; only the single-control
    // requests above reach controls.
    case VIDIOC_TRY_EXT_CTRLS: return failure(EINVAL);
    default: return streamIoctl(device, fd, request, arg);
    }
}

// As uvcvideo answers: the class headings of the classes the camera has controls in, asked
// of nobody; every other answer asked of the camera.
long ScriptedKernel::controlIoctl(Device& device, unsigned long request, void* arg) {
    // Each control adds its own id and its class's heading id (class | 1). Controls sharing a
    // class push duplicate headings, which the searches below tolerate.
    std::vector<__u32> ids;
    for (const ScriptedControl& c : device.camera.controls) {
        ids.push_back(c.query.id);
        ids.push_back(V4L2_CTRL_ID2CLASS(c.query.id) | 1);
    }
    std::ranges::sort(ids);
    auto heading = [&](__u32 id) { return (id & 0xFFFF) == 1; };
    switch (request) {
    case VIDIOC_QUERYCTRL: {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        // With a NEXT flag the reply is the smallest id above the one given. A control 0x980900 in
        // class 0x980000 gives the heading 0x980001, which sorts before it, so starting from 0
        // lists the heading first.
        __u32 id = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        if (q->id & (V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND)) {
            const auto next = std::ranges::upper_bound(ids, id);
            if (next == ids.end())
                return failure(EINVAL);
            id = *next;
        } else if (!std::ranges::binary_search(ids, id)) {
            return failure(EINVAL);
        }
        // Headings never reach the camera and are not counted. The user class is named "User
        // Controls" and every other class "Camera Controls".
        if (heading(id)) {
            *q = {};
            q->id = id;
            q->type = V4L2_CTRL_TYPE_CTRL_CLASS;
            setText(q->name, V4L2_CTRL_ID2CLASS(id) == V4L2_CTRL_CLASS_USER ? "User Controls"
                                                                            : "Camera Controls");
            q->flags = V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY;
            return 0;
        }
        ScriptedControl& c = *device.control(id);
        if (ScriptedControlCall{c, device.controlCalls}.fault(c.queryError))
            return -1;
        *q = c.query;
        return 0;
    }
    case VIDIOC_QUERYMENU: {
        auto* m = static_cast<v4l2_querymenu*>(arg);
        ScriptedControl* c = device.control(m->id);
        if (!c || c->query.type != V4L2_CTRL_TYPE_MENU)
            return failure(EINVAL);
        // The call is counted and may fail before the index is checked.
        if (ScriptedControlCall{*c, device.controlCalls}.fault(c->queryError))
            return -1;
        // An empty menu entry answers EINVAL, as a skipped menu index does.
        if (m->index >= c->menu.size() || c->menu[m->index].empty())
            return failure(EINVAL);
        // A zeroed temporary guarantees the name is terminated.
        __u8 name[sizeof m->name] = {};
        setText(name, c->menu[m->index]);
        std::memcpy(m->name, name, sizeof name);
        return 0;
    }
    case VIDIOC_G_CTRL: {
        auto* v = static_cast<v4l2_control*>(arg);
        ScriptedControl* c = device.control(v->id);
        if (!c)
            return failure(EINVAL);
        if (ScriptedControlCall{*c, device.controlCalls}.fault(c->readError))
            return -1;
        v->value = c->value;
        return 0;
    }
    case VIDIOC_S_CTRL: {
        auto* v = static_cast<v4l2_control*>(arg);
        ScriptedControl* c = device.control(v->id);
        if (!c)
            return failure(EINVAL);
        // The scripted error comes before the read-only check, so a faulty read-only control fails
        // with its own error.
        if (ScriptedControlCall{*c, device.controlCalls}.fault(c->setError))
            return -1;
        const v4l2_queryctrl& q = c->query;
        if (q.flags & V4L2_CTRL_FLAG_READ_ONLY)
            return failure(EACCES);
        // The driver clamps to the limits and rounds to the step; the firmware may keep less.
        const int step = std::max(q.step, 1);
        v->value = std::clamp(v->value, q.minimum, q.maximum);
        // With limits 0..255 and step 10, a value of 37 becomes (37+5)/10*10 = 40, and 255 becomes
        // 260, which the next line pulls back to 255. A step of 0 is treated as 1.
        v->value = q.minimum + (v->value - q.minimum + step / 2) / step * step;
        v->value = std::min(v->value, q.maximum);
        // With firmwareMaximum 32, a request of 40 reports 40 to the caller but stores 32, so a
        // later G_CTRL reads 32.
        c->value = std::min(v->value, c->firmwareMaximum.value_or(v->value));
        return 0;
    }
    default: return failure(ENOTTY);
    }
}

long ScriptedKernel::streamIoctl(Device& device, int fd, unsigned long request, void* arg) {
    // Set when another descriptor holds the buffers; buffer requests then fail with EBUSY and
    // stream requests with EINVAL.
    const bool other = device.owner >= 0 && device.owner != fd;
    switch (request) {
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || r->memory != V4L2_MEMORY_MMAP)
            return failure(EINVAL);
        if (other || device.streaming)
            return failure(EBUSY);
        // Buffers this descriptor already holds are released before the new ones are made.
        freeBuffers(device);
        r->count = std::min(r->count, MaxBuffers);
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        for (unsigned i = 0; i < r->count; ++i) {
            Buffer b;
            // Sizes are rounded up to whole pages: 614400 is exactly 150 pages of 4096, while
            // 460800 becomes 113 pages, or 462848 bytes.
            b.mapped = (device.pix.sizeimage + page - 1) / page * page;
            b.memfd = memfd_create("video-buffer", MFD_CLOEXEC);
            if (b.memfd < 0 || ftruncate(b.memfd, static_cast<off_t>(b.mapped)) != 0)
                return failure(ENOMEM);
            b.view = static_cast<BYTE*>(
                ::mmap(nullptr, b.mapped, PROT_READ | PROT_WRITE, MAP_SHARED, b.memfd, 0));
            device.buffers.push_back(b);
        }
        // A count of 0 frees everything and leaves the device without an owner.
        device.owner = r->count ? fd : -1;
        r->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
        return 0;
    }
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || b->memory != V4L2_MEMORY_MMAP)
            return failure(EINVAL);
        if (other)
            return failure(EBUSY);
        if (request == VIDIOC_DQBUF) {
            // With nothing done the call fails with EAGAIN, as a non-blocking dequeue does.
            if (device.done.empty())
                return failure(EAGAIN);
            b->index = device.done.front();
            device.done.pop_front();
            BYTE ready;
            // Consumes the readiness byte that capture() wrote for this buffer.
            [[maybe_unused]] const auto read = ::read(fd, &ready, 1);
        } else if (b->index >= device.buffers.size()) {
            return failure(EINVAL);
        }
        const unsigned index = b->index;
        const Buffer& buffer = device.buffers[index];
        // Membership is read before QBUF queues the buffer, so the QBUF reply lacks
        // V4L2_BUF_FLAG_QUEUED. A dequeued buffer has already left the done list, so it shows
        // neither flag.
        const bool queued = std::ranges::count(device.queued, index) > 0;
        const bool done = std::ranges::count(device.done, index) > 0;
        if (request == VIDIOC_QBUF) {
            // A buffer that is already queued or done cannot be queued again.
            if (queued || done)
                return failure(EINVAL);
            device.queued.push_back(index);
        }
        b->length = device.pix.sizeimage;
        // This is the offset that mmap() decodes back into the buffer index.
        b->m.offset = static_cast<__u32>(index * BufferSpacing);
        // bytesused is reported only on dequeue. The timestamp and sequence come from the last
        // capture into the buffer and are zero before the first.
        b->bytesused = request == VIDIOC_DQBUF ? buffer.bytesused : 0;
        b->flags = V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC | (queued ? V4L2_BUF_FLAG_QUEUED : 0) |
                   (done ? V4L2_BUF_FLAG_DONE : 0);
        b->field = V4L2_FIELD_NONE;
        b->timestamp = buffer.timestamp;
        b->sequence = buffer.sequence;
        return 0;
    }
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF:
        if (*static_cast<int*>(arg) != V4L2_BUF_TYPE_VIDEO_CAPTURE || other)
            return failure(EINVAL);
        if (device.buffers.empty())
            return failure(EINVAL);
        // STREAMON needs buffers but no queued ones; capture() simply refuses frames until a
        // buffer is queued.
        device.streaming = request == VIDIOC_STREAMON;
        // STREAMOFF discards the queued and done lists and drains the readiness bytes, but keeps
        // the buffers, so the client queues them again.
        if (!device.streaming) {
            device.queued.clear();
            device.done.clear();
            BYTE drained;
            while (::read(fd, &drained, 1) == 1) {
            }
        }
        return 0;
    default: return failure(ENOTTY);
    }
}

long ScriptedKernel::mmap(Open& open, size_t length, int prot, int flags, long offset) {
    Device& device = *open.device;
    if (!device.present)
        return failure(ENODEV);
    const size_t index = static_cast<size_t>(offset / BufferSpacing);
    // The offset must name an existing buffer exactly, and the length must fit within its
    // page-rounded size.
    if (open.metadata || offset % BufferSpacing || index >= device.buffers.size() ||
        length > device.buffers[index].mapped)
        return failure(EINVAL);
    // The memfd is mapped from offset 0 with the caller's prot and flags, so client and kernel
    // share the pages; a failure returns MAP_FAILED with errno set by mmap.
    return reinterpret_cast<long>(
        ::mmap(nullptr, length, prot, flags, device.buffers[index].memfd, 0));
}

// Returns true when the call was handled, with result holding its return value, and false to hand
// the call to the system.
bool ScriptedKernel::serve(long number, const long (&args)[6], long& result) {
    auto path = [&](long arg) {
        const char* p = reinterpret_cast<const char*>(arg);
        // Only absolute paths inside the kernel's folder match; relative paths go to the system.
        return p && std::string_view(p).starts_with(m_folder + "/");
    };
    // The lock is held for the whole call, including any scripted control delay.
    std::lock_guard lock(m_lock);
    switch (number) {
    case SYS_openat:
        // openat is claimed only when it resolves from the working directory.
        if (static_cast<int>(args[0]) != AT_FDCWD || !path(args[1]))
            return false;
        result = open(reinterpret_cast<const char*>(args[1]));
        return true;
    case SYS_open:
        if (!path(args[0]))
            return false;
        result = open(reinterpret_cast<const char*>(args[0]));
        return true;
    default: break;
    }
    // mmap takes its descriptor as the fifth argument, after addr, length, prot and flags; the
    // other calls take it first.
    const int fd = static_cast<int>(number == SYS_mmap ? args[4] : args[0]);
    const auto it = m_open.find(fd);
    // Descriptors this kernel did not hand out pass through to the system.
    if (it == m_open.end())
        return false;
    switch (number) {
    case SYS_close: result = close(fd); return true;
    case SYS_ioctl:
        result = ioctl(it->second, fd, static_cast<unsigned long>(args[1]),
                       reinterpret_cast<void*>(args[2]));
        return true;
    case SYS_mmap:
        result = mmap(it->second, static_cast<size_t>(args[1]), static_cast<int>(args[2]),
                      static_cast<int>(args[3]), args[5]);
        return true;
    case SYS_read:
    // Raw reads and writes on a node fail with EINVAL instead of reaching the pipe.
    case SYS_write: result = failure(EINVAL); return true;
    default: return false;
    }
}

// Each pair of pixels is written as Y U Y V, 4 bytes for 2 pixels: 4x2 gives 16 bytes,
// width*height*2 in all, matching imageSize for YUYV.
std::vector<BYTE> yuyvFrame(__u32 width, __u32 height, BYTE y, BYTE u, BYTE v) {
    std::vector<BYTE> frame;
    frame.reserve(size_t(width) * height * 2);
    for (size_t i = 0; i < size_t(width) * height / 2; ++i)
        frame.insert(frame.end(), {y, u, y, v});
    return frame;
}

std::vector<BYTE> nv12Frame(__u32 width, __u32 height, BYTE y, BYTE u, BYTE v) {
    // A full Y plane followed by interleaved U,V pairs, one per four pixels: 4x2 gives 8 plus 4
    // bytes, width*height*3/2, matching imageSize for NV12.
    std::vector<BYTE> frame(size_t(width) * height, y);
    for (size_t i = 0; i < size_t(width) * height / 4; ++i)
        frame.insert(frame.end(), {u, v});
    return frame;
}

namespace {

using SystemCall = long (*)(long, ...);
// Holds the C library's syscall(), looked up on first use.
std::atomic<SystemCall> systemCall{nullptr};

// Memory calls go through the C library, so that sanitizers see every mapping.
long forward(long number, const long (&a)[6]) {
    if (number == SYS_mmap)
        return reinterpret_cast<long>(::mmap(reinterpret_cast<void*>(a[0]),
                                             static_cast<size_t>(a[1]), static_cast<int>(a[2]),
                                             static_cast<int>(a[3]), static_cast<int>(a[4]), a[5]));
    if (number == SYS_munmap)
        return ::munmap(reinterpret_cast<void*>(a[0]), static_cast<size_t>(a[1]));
    SystemCall call = systemCall.load();
    if (!call) {
        // RTLD_NEXT skips this program's own syscall(), which would otherwise call itself.
        call = reinterpret_cast<SystemCall>(dlsym(RTLD_NEXT, "syscall"));
        systemCall = call;
    }
    return call(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

}  // namespace

// The C library's syscall(), taken over for the whole test program; the system's serves
// whatever the scripted kernel does not.
extern "C" long syscall(long number, ...) noexcept {
    // Six longs are always taken, the most any system call uses; serve() and forward() pick the
    // ones their call needs.
    long args[6];
    va_list list;
    va_start(list, number);
    for (long& arg : args)
        arg = va_arg(list, long);
    va_end(list);
    long result = 0;
    // The result a kernel returns already follows the -1 and errno convention, so it goes back
    // unchanged.
    if (ScriptedKernel* kernel = active.load(); kernel && kernel->serve(number, args, result))
        return result;
    return forward(number, args);
}
