#include "V4L2Camera.h"

#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "FrameLayout.h"

namespace {

constexpr LONGLONG DefaultInterval = 333333;
constexpr unsigned BufferCount = 4;

int xioctl(int fd, unsigned long request, void* arg)
{
    int result;
    do {
        result = v4l2_ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

std::string fixedString(const __u8* text, size_t size)
{
    const char* chars = reinterpret_cast<const char*>(text);
    return std::string(chars, strnlen(chars, size));
}

// The controls an image-quality page shows, in page order.
constexpr unsigned PageControls[] = {
    V4L2_CID_BRIGHTNESS,
    V4L2_CID_CONTRAST,
    V4L2_CID_SATURATION,
    V4L2_CID_HUE,
    V4L2_CID_GAMMA,
    V4L2_CID_GAIN,
    V4L2_CID_SHARPNESS,
    V4L2_CID_BACKLIGHT_COMPENSATION,
    V4L2_CID_AUTO_WHITE_BALANCE,
    V4L2_CID_WHITE_BALANCE_TEMPERATURE,
    V4L2_CID_POWER_LINE_FREQUENCY,
    V4L2_CID_EXPOSURE_AUTO,
    V4L2_CID_EXPOSURE_ABSOLUTE,
    V4L2_CID_FOCUS_AUTO,
    V4L2_CID_FOCUS_ABSOLUTE,
    V4L2_CID_ZOOM_ABSOLUTE,
};

LONGLONG intervalOf(const v4l2_fract& f)
{
    if (f.denominator == 0 || f.numerator == 0)
        return DefaultInterval;
    return static_cast<LONGLONG>(f.numerator) * 10000000 / f.denominator;
}

}  // namespace

// One file descriptor, closed the way it was opened.
class V4L2Camera::Fd {
public:
    enum class Kind { Device, Plain };
    Fd(int fd, Kind kind) : m_fd(fd), m_kind(kind) {}
    ~Fd()
    {
        if (m_fd >= 0)
            m_kind == Kind::Device ? v4l2_close(m_fd) : ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
    Kind m_kind;
};

// The memory-mapped buffers of one streaming session; streaming is switched off and the
// buffers are given back when it ends.
class V4L2Camera::Stream {
public:
    struct Buffer {
        void* start = MAP_FAILED;
        size_t length = 0;
    };

    explicit Stream(int fd) : m_fd(fd) {}
    ~Stream()
    {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_streaming)
            xioctl(m_fd, VIDIOC_STREAMOFF, &type);
        for (const Buffer& b : m_buffers)
            v4l2_munmap(b.start, b.length);
        if (m_requested)
            requestBuffers(0);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    bool begin()
    {
        const int granted = requestBuffers(BufferCount);
        if (granted < 0)
            return false;
        m_requested = true;
        if (granted < 2)
            return false;
        for (unsigned i = 0; i < static_cast<unsigned>(granted); ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (xioctl(m_fd, VIDIOC_QUERYBUF, &buf) < 0)
                return false;
            Buffer b;
            b.length = buf.length;
            b.start = v4l2_mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buf.m.offset);
            if (b.start == MAP_FAILED)
                return false;
            m_buffers.push_back(b);
            if (xioctl(m_fd, VIDIOC_QBUF, &buf) < 0)
                return false;
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (xioctl(m_fd, VIDIOC_STREAMON, &type) < 0)
            return false;
        m_streaming = true;
        return true;
    }

    const Buffer* buffer(unsigned index) const { return index < m_buffers.size() ? &m_buffers[index] : nullptr; }
    size_t bytesPerLine = 0;

private:
    // The number of buffers the driver grants, or -1; 0 gives them all back.
    int requestBuffers(unsigned count)
    {
        v4l2_requestbuffers req{};
        req.count = count;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        return xioctl(m_fd, VIDIOC_REQBUFS, &req) < 0 ? -1 : static_cast<int>(req.count);
    }

    int m_fd;
    bool m_requested = false;
    bool m_streaming = false;
    std::vector<Buffer> m_buffers;
};

V4L2Camera::V4L2Camera() = default;

V4L2Camera::~V4L2Camera()
{
    stop();
}

std::shared_ptr<V4L2Camera> V4L2Camera::open(const std::string& path)
{
    auto fd = std::make_unique<Fd>(v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC), Fd::Kind::Device);
    const int f = fd->get();
    if (f < 0)
        return nullptr;
    v4l2_capability cap{};
    if (xioctl(f, VIDIOC_QUERYCAP, &cap) < 0)
        return nullptr;
    const __u32 caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return nullptr;

    // libv4l2 lists the formats it can convert to beside the device's own.
    bool converts = false;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (; xioctl(f, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index)
        converts = converts || desc.pixelformat == V4L2_PIX_FMT_BGR24;
    if (!converts)
        return nullptr;

    std::shared_ptr<V4L2Camera> camera(new V4L2Camera());
    camera->m_name = fixedString(cap.card, sizeof cap.card);
    v4l2_frmsizeenum size{};
    size.pixel_format = V4L2_PIX_FMT_BGR24;
    for (; xioctl(f, VIDIOC_ENUM_FRAMESIZES, &size) == 0 && size.type == V4L2_FRMSIZE_TYPE_DISCRETE; ++size.index) {
        CaptureFormat format{static_cast<LONG>(size.discrete.width), static_cast<LONG>(size.discrete.height),
                             DefaultInterval};
        v4l2_frmivalenum ival{};
        ival.pixel_format = V4L2_PIX_FMT_BGR24;
        ival.width = size.discrete.width;
        ival.height = size.discrete.height;
        if (xioctl(f, VIDIOC_ENUM_FRAMEINTERVALS, &ival) == 0 && ival.type == V4L2_FRMIVAL_TYPE_DISCRETE)
            format.frameInterval = intervalOf(ival.discrete);
        camera->m_formats.push_back(format);
    }
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    const bool haveCurrent = xioctl(f, VIDIOC_G_FMT, &current) == 0;
    if (camera->m_formats.empty()) {
        // Only stepwise sizes: offer the one the device is set to.
        if (!haveCurrent || current.fmt.pix.width == 0 || current.fmt.pix.height == 0)
            return nullptr;
        camera->m_formats.push_back(
            {static_cast<LONG>(current.fmt.pix.width), static_cast<LONG>(current.fmt.pix.height), DefaultInterval});
    }
    camera->m_format = camera->m_formats.front();
    for (const CaptureFormat& format : camera->m_formats) {
        if (haveCurrent && format.width == static_cast<LONG>(current.fmt.pix.width) &&
            format.height == static_cast<LONG>(current.fmt.pix.height))
            camera->m_format = format;
    }

    for (unsigned id : PageControls) {
        v4l2_queryctrl query{};
        query.id = id;
        if (xioctl(f, VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
            continue;
        SourceControl c;
        switch (query.type) {
            case V4L2_CTRL_TYPE_INTEGER:
                c.kind = SourceControl::Kind::Slider;
                break;
            case V4L2_CTRL_TYPE_BOOLEAN:
                c.kind = SourceControl::Kind::Check;
                break;
            case V4L2_CTRL_TYPE_MENU:
                c.kind = SourceControl::Kind::Choice;
                break;
            default:
                continue;
        }
        c.name = fixedString(query.name, sizeof query.name);
        c.minimum = query.minimum;
        c.maximum = query.maximum;
        c.step = std::max(query.step, 1);
        c.value = c.defaultValue = query.default_value;
        v4l2_control value{};
        value.id = id;
        if (xioctl(f, VIDIOC_G_CTRL, &value) == 0)
            c.value = value.value;
        if (c.kind == SourceControl::Kind::Choice) {
            // One entry per value in the range; the device may leave gaps.
            for (int i = c.minimum; i <= c.maximum; ++i) {
                v4l2_querymenu menu{};
                menu.id = id;
                menu.index = static_cast<__u32>(i);
                c.choices.push_back(xioctl(f, VIDIOC_QUERYMENU, &menu) == 0 ? fixedString(menu.name, sizeof menu.name)
                                                                            : std::string());
            }
        }
        camera->m_controls.push_back(std::move(c));
        camera->m_controlIds.push_back(id);
    }
    camera->m_fd = std::move(fd);
    return camera;
}

std::string V4L2Camera::friendlyName() const
{
    return m_name;
}

std::vector<CaptureFormat> V4L2Camera::formats() const
{
    return m_formats;
}

CaptureFormat V4L2Camera::currentFormat() const
{
    std::lock_guard lock(m_lock);
    return m_format;
}

// Sets BGR24 at the format's size; false when the driver picks another size.
bool V4L2Camera::applyFormat(const CaptureFormat& format)
{
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = static_cast<__u32>(format.width);
    f.fmt.pix.height = static_cast<__u32>(format.height);
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    if (xioctl(m_fd->get(), VIDIOC_S_FMT, &f) < 0)
        return false;
    if (f.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24 || f.fmt.pix.width != static_cast<__u32>(format.width) ||
        f.fmt.pix.height != static_cast<__u32>(format.height))
        return false;
    // The rate is a wish: a device that keeps its own still delivers frames.
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe = {static_cast<__u32>(format.frameInterval), 10000000};
    xioctl(m_fd->get(), VIDIOC_S_PARM, &parm);
    return true;
}

bool V4L2Camera::setFormat(const CaptureFormat& format)
{
    const auto offered = std::ranges::find_if(m_formats, [&](const CaptureFormat& f) {
        return f.width == format.width && f.height == format.height &&
               (format.frameInterval == 0 || format.frameInterval == f.frameInterval);
    });
    if (offered == m_formats.end())
        return false;
    std::lock_guard run(m_runLock);
    if (m_thread.joinable() || !applyFormat(*offered))
        return false;
    std::lock_guard lock(m_lock);
    m_format = *offered;
    return true;
}

std::vector<SourceControl> V4L2Camera::controls() const
{
    std::lock_guard lock(m_lock);
    return m_controls;
}

bool V4L2Camera::setControl(size_t index, int value)
{
    std::lock_guard lock(m_lock);
    if (index >= m_controls.size())
        return false;
    SourceControl& c = m_controls[index];
    v4l2_control ctrl{};
    ctrl.id = m_controlIds[index];
    ctrl.value = std::clamp(value, c.minimum, c.maximum);
    if (xioctl(m_fd->get(), VIDIOC_S_CTRL, &ctrl) < 0)
        return false;
    c.value = ctrl.value;
    return true;
}

bool V4L2Camera::start(FrameCallback callback)
{
    if (!callback)
        return false;
    std::lock_guard run(m_runLock);
    if (m_thread.joinable())
        return false;
    const CaptureFormat format = currentFormat();
    if (!applyFormat(format))
        return false;
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(m_fd->get(), VIDIOC_G_FMT, &f) < 0)
        return false;
    auto stream = std::make_unique<Stream>(m_fd->get());
    stream->bytesPerLine = f.fmt.pix.bytesperline ? f.fmt.pix.bytesperline : static_cast<size_t>(format.width) * 3;
    auto wake = std::make_unique<Fd>(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), Fd::Kind::Plain);
    if (wake->get() < 0 || !stream->begin())
        return false;
    m_stream = std::move(stream);
    m_wake = std::move(wake);
    try {
        m_thread = std::thread(&V4L2Camera::stream, this, std::move(callback));
    } catch (const std::system_error&) {
        m_stream.reset();
        m_wake.reset();
        return false;
    }
    return true;
}

void V4L2Camera::stop()
{
    std::lock_guard run(m_runLock);
    if (!m_thread.joinable())
        return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(m_wake->get(), &one, sizeof one);
    m_thread.join();
    m_stream.reset();
    m_wake.reset();
}

// Runs on the streaming thread; m_stream and m_wake stay fixed until stop() has joined it.
void V4L2Camera::stream(FrameCallback callback)
{
    const CaptureFormat format = currentFormat();
    std::vector<BYTE> frame(capture::frameBytes(format.width, format.height));
    const size_t needed = m_stream->bytesPerLine * static_cast<size_t>(format.height - 1) +
                          static_cast<size_t>(format.width) * capture::BytesPerPixel;
    const int fd = m_fd->get();
    bool haveFirst = false;
    LONGLONG first = 0;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake->get(), POLLIN, 0}};
        const int ready = poll(fds, 2, 1000);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN) || (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        v4l2_buffer buf{};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd, VIDIOC_DQBUF, &buf) < 0) {
            if (errno == EAGAIN)
                continue;
            return;  // the device is gone
        }
        const Stream::Buffer* b = m_stream->buffer(buf.index);
        // A short or damaged buffer is skipped rather than read past its end.
        if (b && !(buf.flags & V4L2_BUF_FLAG_ERROR) && buf.bytesused >= needed && b->length >= needed) {
            capture::copyTopDownToFrame(static_cast<const BYTE*>(b->start), m_stream->bytesPerLine, format.width,
                                        format.height, frame.data());
            const LONGLONG at = static_cast<LONGLONG>(buf.timestamp.tv_sec) * 10000000 + buf.timestamp.tv_usec * 10;
            if (!haveFirst) {
                first = at;
                haveFirst = true;
            }
            callback(frame.data(), static_cast<LONG>(frame.size()), at - first);
        }
        if (xioctl(fd, VIDIOC_QBUF, &buf) < 0)
            return;
    }
}
