#include "FakeV4L2Device.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "FakeLibV4L2.h"

namespace {

// Copies at most N - 1 bytes and zero-fills the rest when the text is shorter; the field's last
// byte is never written here.
template <size_t N>
void setText(__u8 (&field)[N], const char* text) {
    std::strncpy(reinterpret_cast<char*>(field), text, N - 1);
}

// The control's current value and its default_value both start at value.
FakeControl control(unsigned id, __u32 type, const char* name, int minimum, int maximum, int step,
                    int value, __u32 flags = 0) {
    FakeControl c;
    c.query.id = id;
    c.query.type = type;
    setText(c.query.name, name);
    c.query.minimum = minimum;
    c.query.maximum = maximum;
    c.query.step = step;
    c.query.default_value = value;
    c.query.flags = flags;
    c.value = value;
    return c;
}

// A discrete frame interval in seconds per frame, so interval(1, 30) stands for 30 frames a
// second.
v4l2_frmivalenum interval(__u32 numerator, __u32 denominator) {
    v4l2_frmivalenum i{};
    i.type = V4L2_FRMIVAL_TYPE_DISCRETE;
    i.discrete = {numerator, denominator};
    return i;
}

}  // namespace

// One item per id; DQBUF fills the whole buffer it hands out with that id byte, so a test can tell
// which frame arrived.
FakeStep frames(std::initializer_list<BYTE> ids) {
    FakeStep step;
    for (BYTE id : ids) {
        FakeStep::Item item;
        item.id = id;
        step.items.push_back(item);
    }
    return step;
}

// An item carrying only an errno: DQBUF consumes it and fails with that error without touching any
// buffer.
FakeStep dequeueError(int error) {
    FakeStep step;
    FakeStep::Item item;
    item.error = error;
    step.items.push_back(item);
    return step;
}

// The flags are copied to the dequeued v4l2_buffer, and bytesused, when set, replaces the byte
// count DQBUF would otherwise report.
FakeStep badFrame(BYTE id, __u32 flags, std::optional<__u32> bytesused) {
    FakeStep step;
    FakeStep::Item item;
    item.id = id;
    item.flags = flags;
    item.bytesused = bytesused;
    step.items.push_back(item);
    return step;
}

// DQBUF copies the payload to the start of the buffer, cut to the buffer's size, and reports its
// length as bytesused when it is not empty.
FakeStep compressedFrame(std::vector<BYTE> payload) {
    FakeStep step;
    FakeStep::Item item;
    item.payload = std::move(payload);
    step.items.push_back(std::move(item));
    return step;
}

// A step with no items whose kind alone decides what poll returns when it reaches it: a timeout,
// POLLERR, or a failure with error.
FakeStep pollResult(FakeStep::Kind kind, int error) {
    FakeStep step;
    step.kind = kind;
    step.error = error;
    return step;
}

v4l2_fmtdesc fakeFormat(__u32 pixelformat, __u32 flags) {
    v4l2_fmtdesc f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.pixelformat = pixelformat;
    f.flags = flags;
    return f;
}

v4l2_frmsizeenum discreteSize(__u32 width, __u32 height) {
    v4l2_frmsizeenum s{};
    s.type = V4L2_FRMSIZE_TYPE_DISCRETE;
    s.discrete = {width, height};
    return s;
}

FakeNode uvcWebcam(const char* card, const char* bus) {
    FakeNode n;
    setText(n.cap.card, card);
    setText(n.cap.bus_info, bus);
    setText(n.cap.driver, "uvcvideo");
    n.cap.capabilities =
        V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING | V4L2_CAP_DEVICE_CAPS;
    n.cap.device_caps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    n.formats = {fakeFormat(V4L2_PIX_FMT_MJPEG, V4L2_FMT_FLAG_COMPRESSED),
                 fakeFormat(V4L2_PIX_FMT_YUYV)};
    for (__u32 format : {V4L2_PIX_FMT_MJPEG, V4L2_PIX_FMT_YUYV})
        n.sizes[format] = {discreteSize(640, 480), discreteSize(1280, 720),
                           discreteSize(1920, 1080)};
    // Slowest first, as many cameras list them.
    n.intervals[{V4L2_PIX_FMT_MJPEG, 640, 480}] = {interval(1, 15), interval(1, 30)};
    n.intervals[{V4L2_PIX_FMT_MJPEG, 1280, 720}] = {interval(1, 15), interval(1, 30)};
    n.intervals[{V4L2_PIX_FMT_MJPEG, 1920, 1080}] = {interval(1, 15), interval(1, 30),
                                                     interval(1, 20)};
    n.intervals[{V4L2_PIX_FMT_YUYV, 640, 480}] = {interval(1, 15), interval(1, 30)};
    n.intervals[{V4L2_PIX_FMT_YUYV, 1280, 720}] = {interval(1, 5), interval(1, 10)};
    n.intervals[{V4L2_PIX_FMT_YUYV, 1920, 1080}] = {interval(1, 5)};
    // The values follow v4l2_pix_format's field order: width, height, pixelformat, field,
    // bytesperline (1280), sizeimage (614400), and the rest zero. REQBUFS sizes every buffer from
    // sizeimage.
    n.pix = {640, 480, V4L2_PIX_FMT_YUYV, V4L2_FIELD_NONE, 640 * 2, 640 * 480 * 2, 0, 0, 0, 0,
             0,   0};
    // The range runs from 0 to 3, but only 1 and 3 have menu entries. QUERYMENU fails with EINVAL
    // for 0 and 2, and S_CTRL rejects those values.
    FakeControl exposure =
        control(V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 3);
    exposure.menu = {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}};
    // Both class entries carry V4L2_CTRL_FLAG_READ_ONLY, so S_CTRL on them fails with EACCES. A
    // NEXT_CTRL walk visits this list in its given order.
    n.controls = {
        control(V4L2_CID_USER_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "User Controls", 0, 0, 0, 0,
                V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY),
        control(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "Brightness", -64, 64, 1, 0),
        control(V4L2_CID_HUE, V4L2_CTRL_TYPE_INTEGER, "Hue", -40, 40, 1, 0,
                V4L2_CTRL_FLAG_DISABLED),
        control(V4L2_CID_CAMERA_CLASS, V4L2_CTRL_TYPE_CTRL_CLASS, "Camera Controls", 0, 0, 0, 0,
                V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_WRITE_ONLY),
        exposure,
        control(V4L2_CID_FOCUS_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "Focus, Absolute", 0, 250, 5, 0,
                V4L2_CTRL_FLAG_INACTIVE),
        control(V4L2_CID_FOCUS_AUTO, V4L2_CTRL_TYPE_BOOLEAN, "Focus, Automatic Continuous", 0, 1, 1,
                1),
        control(V4L2_CID_PAN_RELATIVE, V4L2_CTRL_TYPE_INTEGER, "Pan, Relative", -10, 10, 1, 0,
                V4L2_CTRL_FLAG_WRITE_ONLY),
    };
    return n;
}

// Replaces any node already registered at that path.
void FakeV4L2Device::add(const std::string& path, FakeNode node) {
    std::lock_guard lock(m_lock);
    m_nodes[path] = std::move(node);
}

// Each queued error is consumed by one call of that request on an open, present descriptor, and
// that call fails before any other handling.
void FakeV4L2Device::failNext(unsigned long request, int error, int count) {
    std::lock_guard lock(m_lock);
    for (int i = 0; i < count; ++i)
        m_failures[request].push_back(error);
}

// The notify wakes waitIdle. poll does not depend on it, since it also wakes every 5 ms.
void FakeV4L2Device::play(FakeStep step) {
    {
        std::lock_guard lock(m_lock);
        m_steps.push_back(std::move(step));
    }
    m_changed.notify_all();
}

// Succeeds once the device is unplugged, or once every step has been played, every frame taken,
// and poll has gone back to waiting. m_waiting is set only there and cleared when poll takes a
// step. Returns false on timeout.
bool FakeV4L2Device::waitIdle(int timeoutMs) {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] {
        return m_unplugged || (m_steps.empty() && m_ready.empty() && m_waiting);
    });
}

// Descriptors stay in m_open until closed. Being in m_gone makes their ioctls and mmaps fail with
// ENODEV and their polls report POLLERR | POLLHUP.
void FakeV4L2Device::unplug() {
    {
        std::lock_guard lock(m_lock);
        m_unplugged = true;
        for (auto& [path, node] : m_nodes)
            m_removed.push_back(std::move(node));
        m_nodes.clear();
        for (const auto& [fd, path] : m_open)
            m_gone.insert(fd);
    }
    m_changed.notify_all();
}

// Each removed node takes the lowest /dev/videoN that is neither registered nor held by a gone
// descriptor still open. With a gone descriptor still open on /dev/video0, the node comes back as
// /dev/video1. Buffers, streaming, pending steps and frames are dropped.
void FakeV4L2Device::plugBackIn() {
    {
        std::lock_guard lock(m_lock);
        for (FakeNode& node : m_removed) {
            for (int n = 0;; ++n) {
                const std::string path = "/dev/video" + std::to_string(n);
                const bool held = std::ranges::any_of(m_open, [&](const auto& open) {
                    return open.second == path && m_gone.contains(open.first);
                });
                if (!held && !m_nodes.contains(path)) {
                    m_nodes[path] = std::move(node);
                    break;
                }
            }
        }
        m_removed.clear();
        m_unplugged = false;
        m_streaming = false;
        m_buffers.clear();
        m_steps.clear();
        m_ready.clear();
    }
    m_changed.notify_all();
}

std::vector<std::string> FakeV4L2Device::nodes() {
    std::lock_guard lock(m_lock);
    std::vector<std::string> paths;
    for (const auto& [path, node] : m_nodes)
        paths.push_back(path);
    std::ranges::sort(paths, {}, [](const std::string& path) {
        return std::pair(path.size(), path);  // video2 before video10
    });
    return paths;
}

// Returns a copy; m_nodes.at throws std::out_of_range for a path that is not registered.
FakeNode FakeV4L2Device::node(const std::string& path) {
    std::lock_guard lock(m_lock);
    return m_nodes.at(path);
}

int FakeV4L2Device::queuedBuffers() {
    std::lock_guard lock(m_lock);
    return static_cast<int>(
        std::ranges::count_if(m_buffers, [](const Buffer& b) { return b.queued; }));
}

// Returns the value from the first node holding that id, or -1 when no node has it.
int FakeV4L2Device::controlValue(unsigned id) {
    std::lock_guard lock(m_lock);
    for (auto& [path, node] : m_nodes)
        for (const FakeControl& c : node.controls)
            if (c.query.id == id)
                return c.value;
    return -1;
}

unsigned FakeV4L2Device::requestedBuffers() {
    std::lock_guard lock(m_lock);
    return static_cast<unsigned>(m_buffers.size());
}

int FakeV4L2Device::openDescriptors() {
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_open.size());
}

v4l2_fract FakeV4L2Device::interval() {
    std::lock_guard lock(m_lock);
    return m_interval;
}

// Counts every ioctl with that request, including those failed for a gone or unknown descriptor or
// by failNext.
int FakeV4L2Device::calls(unsigned long request) {
    std::lock_guard lock(m_lock);
    return m_calls[request];
}

// Follows the system-call convention: errno is set and -1 returned.
int FakeV4L2Device::fail(int error) {
    errno = error;
    return -1;
}

// Returns null for a descriptor that was never opened or is gone, or whose path no longer has a
// node. The caller must hold m_lock.
FakeNode* FakeV4L2Device::nodeOf(int fd) {
    const auto it = m_open.find(fd);
    if (it == m_open.end() || m_gone.contains(fd))
        return nullptr;
    const auto node = m_nodes.find(it->second);
    return node == m_nodes.end() ? nullptr : &node->second;
}

// The flags are ignored. Each successful open gets the next number from m_nextFd, which is never
// handed out again.
int FakeV4L2Device::open(const std::string& path, int) {
    std::lock_guard lock(m_lock);
    const auto it = m_nodes.find(path);
    if (it == m_nodes.end())
        return fail(ENOENT);
    if (it->second.openError)
        return fail(it->second.openError);
    m_open[m_nextFd] = path;
    return m_nextFd++;
}

// The gone mark is cleared first, so plugBackIn can reuse the path. An unknown fd still takes this
// cleanup before EBADF is returned.
int FakeV4L2Device::close(int fd) {
    std::lock_guard lock(m_lock);
    m_gone.erase(fd);
    // The kernel frees a descriptor's buffers with it.
    if (fd == m_bufferOwner) {
        m_buffers.clear();
        m_streaming = false;
        m_bufferOwner = -1;
    }
    return m_open.erase(fd) ? 0 : fail(EBADF);
}

// Checked in order: the call is counted, then a gone descriptor gives ENODEV, an unknown one
// EBADF, and then any scripted failure; only after that does dispatch run.
int FakeV4L2Device::ioctl(int fd, unsigned long request, void* arg) {
    std::unique_lock lock(m_lock);
    ++m_calls[request];
    if (m_gone.contains(fd))
        return fail(ENODEV);
    FakeNode* node = nodeOf(fd);
    if (!node)
        return fail(EBADF);
    if (auto& queue = m_failures[request]; !queue.empty()) {
        const int error = queue.front();
        queue.pop_front();
        return fail(error);
    }
    switch (request) {
    case VIDIOC_QUERYCAP: *static_cast<v4l2_capability*>(arg) = node->cap; return 0;
    case VIDIOC_ENUM_FMT: {
        auto* d = static_cast<v4l2_fmtdesc*>(arg);
        // The list is rebuilt on each call, so successive indexes walk a consistent list only
        // while the node is unchanged.
        const std::vector<v4l2_fmtdesc> listed = fakelibv4l2::listedFormats(*node);
        if (d->index >= listed.size())
            return fail(EINVAL);
        // The index is saved because the whole struct is overwritten next.
        const __u32 index = d->index;
        *d = listed[index];
        d->index = index;
        return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
        const int error = fakelibv4l2::frameSize(*node, *static_cast<v4l2_frmsizeenum*>(arg));
        return error ? fail(error) : 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
        const int error = fakelibv4l2::frameInterval(*node, *static_cast<v4l2_frmivalenum*>(arg));
        return error ? fail(error) : 0;
    }
    case VIDIOC_G_FMT:
        static_cast<v4l2_format*>(arg)->fmt.pix = fakelibv4l2::currentFormat(*node);
        return 0;
    case VIDIOC_TRY_FMT:
    case VIDIOC_S_FMT: {
        // Only S_FMT is refused while streaming; TRY_FMT still answers.
        if (request == VIDIOC_S_FMT && m_streaming)
            return fail(EBUSY);
        v4l2_pix_format& p = static_cast<v4l2_format*>(arg)->fmt.pix;
        if (const int error = fakelibv4l2::tryFormat(*node, p))
            return fail(error);
        // Only S_FMT stores the result, so G_FMT and the buffer size REQBUFS allocates follow the
        // last S_FMT.
        if (request == VIDIOC_S_FMT)
            node->pix = p;
        return 0;
    }
    case VIDIOC_S_PARM: {
        v4l2_fract& t = static_cast<v4l2_streamparm*>(arg)->parm.capture.timeperframe;
        // A node with acceptedInterval answers with that whatever was asked; otherwise the request
        // is echoed back. Either way it is stored device-wide for G_PARM.
        m_interval = node->acceptedInterval.value_or(t);
        t = m_interval;
        return 0;
    }
    case VIDIOC_G_PARM:
        static_cast<v4l2_streamparm*>(arg)->parm.capture.timeperframe = m_interval;
        return 0;
    case VIDIOC_QUERYCTRL:
    case VIDIOC_QUERYMENU:
    case VIDIOC_G_CTRL:
    // The lock is passed on so controlIoctl can release it around the beforeSet hook.
    case VIDIOC_S_CTRL: return controlIoctl(*node, request, arg, lock);
    default: return streamIoctl(*node, fd, request, arg);
    }
}

// Answers QUERYCTRL, QUERYMENU, G_CTRL and S_CTRL from node.controls. Scripted queryError and
// readError values let a single control fail, and the beforeSet and afterSet hooks run around each
// accepted S_CTRL.
int FakeV4L2Device::controlIoctl(FakeNode& node, unsigned long request, void* arg,
                                 std::unique_lock<std::mutex>& lock) {
    auto find = [&](unsigned id) -> FakeControl* {
        for (FakeControl& c : node.controls)
            if (c.query.id == id)
                return &c;
        return nullptr;
    };
    if (request == VIDIOC_QUERYCTRL) {
        auto* q = static_cast<v4l2_queryctrl*>(arg);
        // The NEXT flags are masked off to get the starting id. A walk needs walksControls and
        // takes, in list order, the first control whose id is larger.
        const unsigned id = q->id & ~(V4L2_CTRL_FLAG_NEXT_CTRL | V4L2_CTRL_FLAG_NEXT_COMPOUND);
        const FakeControl* c = nullptr;
        if (q->id & V4L2_CTRL_FLAG_NEXT_CTRL) {
            if (!node.walksControls)
                return fail(EINVAL);
            for (const FakeControl& candidate : node.controls)
                if (!c && candidate.query.id > id)
                    c = &candidate;
        } else {
            c = find(id);
        }
        if (!c)
            return fail(EINVAL);
        if (c->queryError)
            return fail(c->queryError);
        *q = c->query;
        return 0;
    }
    if (request == VIDIOC_QUERYMENU) {
        auto* m = static_cast<v4l2_querymenu*>(arg);
        const FakeControl* c = find(m->id);
        // c is checked before entry is compared, so the default iterator is never used.
        const auto entry = c ? c->menu.find(static_cast<int>(m->index))
                             : std::map<int, std::string>::const_iterator{};
        if (!c || entry == c->menu.end())
            return fail(EINVAL);
        std::strncpy(reinterpret_cast<char*>(m->name), entry->second.c_str(), sizeof m->name - 1);
        return 0;
    }
    auto* v = static_cast<v4l2_control*>(arg);
    FakeControl* c = find(v->id);
    if (!c)
        return fail(EINVAL);
    if (request == VIDIOC_G_CTRL) {
        if (c->readError)
            return fail(c->readError);
        v->value = c->value;
        return 0;
    }
    // A read-only control is rejected before any hook runs.
    if (c->query.flags & V4L2_CTRL_FLAG_READ_ONLY)
        return fail(EACCES);
    // The hook runs unlocked so it can call back into the device without deadlock. The control is
    // then looked up again, since the hook may have changed node.controls.
    if (beforeSet) {
        const unsigned id = v->id;
        const int value = v->value;
        lock.unlock();
        beforeSet(id, value);
        lock.lock();
        c = find(id);
    }
    // The menu check comes after beforeSet, so the hook sees even values that are then rejected.
    if (c->query.type == V4L2_CTRL_TYPE_MENU && !c->menu.contains(v->value))
        return fail(EINVAL);
    c->value = v->value;
    // afterSet runs with the lock held and sees the value already stored.
    if (afterSet)
        afterSet(node, v->id, v->value);
    return 0;
}

// Handles the buffer and streaming ioctls on the single shared m_buffers. Any other request fails
// with ENOTTY.
int FakeV4L2Device::streamIoctl(FakeNode& node, int fd, unsigned long request, void* arg) {
    switch (request) {
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (m_streaming)
            return fail(EBUSY);
        // The count is capped at node.maxBuffers and written back. A count of zero frees the
        // buffers and clears the owner.
        r->count = std::min(r->count, node.maxBuffers);
        m_bufferOwner = r->count ? fd : -1;
        m_buffers.assign(r->count, Buffer{});
        for (Buffer& b : m_buffers)
            b.memory.assign(node.pix.sizeimage, 0);
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        if (b->index >= m_buffers.size())
            return fail(EINVAL);
        b->length = static_cast<__u32>(m_buffers[b->index].memory.size());
        // Buffer i is given offset i * 0x100000, so buffer 2 is at 2097152; mmap divides the
        // offset by the same step to find the buffer.
        b->m.offset = b->index * 0x100000;
        return 0;
    }
    case VIDIOC_QBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // Queuing a buffer twice without dequeuing it fails with EINVAL.
        if (b->index >= m_buffers.size() || m_buffers[b->index].queued)
            return fail(EINVAL);
        m_buffers[b->index].queued = true;
        return 0;
    }
    // No buffers are required. onStreamOn runs with the lock held.
    case VIDIOC_STREAMON:
        m_streaming = true;
        if (onStreamOn)
            onStreamOn(node);
        return 0;
    case VIDIOC_STREAMOFF:
        // Buffers are unqueued, but ready frames and pending steps are kept.
        m_streaming = false;
        for (Buffer& b : m_buffers)
            b.queued = false;
        return 0;
    case VIDIOC_DQBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        // Frames only become ready when poll plays a Ready step.
        if (m_ready.empty())
            return fail(EAGAIN);
        // The item is popped before a buffer is sought, so an error item, or a frame that finds no
        // queued buffer, is consumed.
        const FakeStep::Item item = m_ready.front();
        m_ready.pop_front();
        if (item.error)
            return fail(item.error);
        // Takes the lowest-index queued buffer, not the one queued first.
        const auto buffer =
            std::ranges::find_if(m_buffers, [](const Buffer& x) { return x.queued; });
        if (buffer == m_buffers.end())
            return fail(EAGAIN);
        buffer->queued = false;
        // The id byte fills the whole buffer, then the payload overwrites its start; bytes past
        // the payload keep the id.
        std::ranges::fill(buffer->memory, item.id);
        const size_t size = std::min(item.payload.size(), buffer->memory.size());
        std::copy_n(item.payload.begin(), size, buffer->memory.begin());
        b->index = static_cast<__u32>(buffer - m_buffers.begin());
        // Takes bytesused if given, else the payload length, else the whole buffer: a 100-byte
        // payload in a 614400-byte buffer reports 100.
        b->bytesused =
            item.bytesused.value_or(static_cast<__u32>(size ? size : buffer->memory.size()));
        b->flags = item.flags;
        b->sequence = m_sequence++;
        // Stamps at a nominal 30 fps: sequence 31 becomes 1 s and 1 * 33333 µs.
        b->timestamp = {static_cast<time_t>(b->sequence / 30),
                        static_cast<suseconds_t>(b->sequence % 30 * 33333)};
        return 0;
    }
    default: return fail(ENOTTY);
    }
}

// The offset is turned back into a buffer index, and the length must equal that buffer's size
// exactly. A gone descriptor gives ENODEV; any other mismatch gives EINVAL. The pointer is into
// the buffer's storage, which REQBUFS, closing the owner or plugBackIn clears.
void* FakeV4L2Device::mmap(size_t length, int, int, int fd, int64_t offset) {
    std::lock_guard lock(m_lock);
    const size_t index = static_cast<size_t>(offset) / 0x100000;
    const bool gone = m_unplugged || m_gone.contains(fd);
    if (gone || !nodeOf(fd) || index >= m_buffers.size() ||
        length != m_buffers[index].memory.size()) {
        errno = gone ? ENODEV : EINVAL;
        return MAP_FAILED;
    }
    m_buffers[index].mapped = true;
    return m_buffers[index].memory.data();
}

// Matches only the start address of a mapped buffer; the length is ignored.
int FakeV4L2Device::munmap(void* start, size_t) {
    std::lock_guard lock(m_lock);
    for (Buffer& b : m_buffers)
        if (b.memory.data() == start && b.mapped) {
            b.mapped = false;
            return 0;
        }
    return fail(EINVAL);
}

// Plays the next step; with none left, waits (like a camera between frames) until a step
// is added or another descriptor becomes ready, never reporting a stall on its own. A poll
// that does not wait reports only what is ready already.
int FakeV4L2Device::poll(pollfd* fds, nfds_t count, int timeoutMs) {
    for (nfds_t i = 0; i < count; ++i)
        fds[i].revents = 0;
    std::unique_lock lock(m_lock);
    // The device entry is the first whose fd is in m_open, gone ones included; every other entry
    // is treated as a real descriptor.
    auto device = [&]() -> pollfd* {
        for (nfds_t i = 0; i < count; ++i)
            if (m_open.contains(fds[i].fd))
                return &fds[i];
        return nullptr;
    }();
    if (!device)
        return fail(EBADF);
    for (;;) {
        // Ordinary descriptors (the camera's wake-up) are real.
        std::vector<pollfd> others;
        for (nfds_t i = 0; i < count; ++i)
            if (&fds[i] != device)
                others.push_back(fds[i]);
        // The real descriptors are polled without waiting on each pass, so they are rechecked
        // every 5 ms. When any is ready they take precedence and the result is 1, however many are
        // ready.
        if (::poll(others.data(), others.size(), 0) > 0) {
            for (nfds_t i = 0, j = 0; i < count; ++i)
                if (&fds[i] != device)
                    fds[i].revents = others[j++].revents;
            return 1;
        }
        if (m_unplugged || m_gone.contains(device->fd)) {
            device->revents = POLLERR | POLLHUP;
            return 1;
        }
        if (!m_ready.empty()) {
            device->revents = POLLIN;
            return 1;
        }
        // A zero timeout reports only what is already there and plays no step. Any other timeout
        // is never counted down.
        if (timeoutMs == 0)
            return 0;
        if (!m_steps.empty()) {
            FakeStep step = std::move(m_steps.front());
            m_steps.pop_front();
            m_waiting = false;
            switch (step.kind) {
            case FakeStep::Kind::Ready:
                m_ready.insert(m_ready.end(), step.items.begin(), step.items.end());
                // The loop runs again so the frames just made ready are reported as POLLIN.
                continue;
            case FakeStep::Kind::PollTimeout: return 0;
            case FakeStep::Kind::PollError: device->revents = POLLERR; return 1;
            case FakeStep::Kind::PollErrno: return fail(step.error);
            }
        }
        // m_waiting is what waitIdle looks for. The 5 ms wait lets the real descriptors be
        // rechecked, since they cannot signal m_changed.
        m_waiting = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
}
