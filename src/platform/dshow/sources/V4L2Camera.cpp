#include "V4L2Camera.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <ostream>
#include <string_view>
#include <shared_mutex>
#include <tuple>

#include "FrameLayout.h"
#include "V4L2Controls.h"
#include "V4L2Formats.h"
#include "V4L2MjpegDecoder.h"
#include "dshow/CaptureErrors.h"

namespace dshow::sources {

namespace {

std::string fixedString(const __u8* text, size_t size) {
    const char* chars = reinterpret_cast<const char*>(text);
    return std::string(chars, strnlen(chars, size));
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bus texts with the numbers in them compared as numbers, so that USB port 10 comes after
// port 2. Runs of hexadecimal digits count as numbers: the order of digit strings by length,
// then digits, is the same in any base, so the PCI part keeps its order too.
int compareBus(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (!isHexDigit(a[i]) || !isHexDigit(b[j])) {
            if (a[i] != b[j])
                return a[i] < b[j] ? -1 : 1;
            ++i, ++j;
            continue;
        }
        auto number = [](std::string_view text, size_t& at) {
            const size_t start = at;
            while (at < text.size() && isHexDigit(text[at]))
                ++at;
            std::string digits(text.substr(start, at - start));
            std::ranges::transform(digits, digits.begin(),
                                   [](char c) { return c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c; });
            return digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
        };
        const std::string x = number(a, i), y = number(b, j);
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        if (const int c = x.compare(y))
            return c;
    }
    if ((i < a.size()) != (j < b.size()))
        return i < a.size() ? 1 : -1;
    return a.compare(b);
}

// Capture nodes that a camera can stream from; a UVC camera's metadata node shares its bus.
bool isCaptureNode(const v4l2_capability& cap) {
    const __u32 caps =
        (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) && (caps & V4L2_CAP_STREAMING);
}

constexpr int OpenFlags = O_RDWR | O_NONBLOCK | O_CLOEXEC;

}  // namespace

// The camera's open node, as the device seen through its descriptor. The streaming thread
// releases it on a loss while another thread may be reading controls through it, so each
// call holds m_lock shared and closing holds it alone: a call on a released node fails with
// ENODEV rather than reaching whatever has taken the descriptor's number since.
class V4L2Camera::Node final : public V4L2Device {
public:
    explicit Node(std::shared_ptr<V4L2Device> device) : m_device(std::move(device)) {}
    ~Node() override { release(); }
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    int fd() const {
        std::shared_lock lock(m_lock);
        return m_fd;
    }
    // Takes fd, an open descriptor of the device, in place of the current one.
    void adopt(int fd) {
        std::lock_guard lock(m_lock);
        closeLocked();
        m_fd = fd;
    }
    void release() {
        std::lock_guard lock(m_lock);
        closeLocked();
    }

    int open(const std::string& path, int flags) override { return m_device->open(path, flags); }
    int close(int fd) override {
        std::lock_guard lock(m_lock);
        if (fd < 0 || fd != m_fd) {
            errno = EBADF;
            return -1;
        }
        return closeLocked();
    }
    int ioctl(int fd, unsigned long request, void* arg) override {
        std::shared_lock lock(m_lock);
        return ours(fd) ? m_device->ioctl(fd, request, arg) : gone();
    }
    void* mmap(size_t length, int prot, int flags, int fd, int64_t offset) override {
        std::shared_lock lock(m_lock);
        return ours(fd) ? m_device->mmap(length, prot, flags, fd, offset) : (gone(), MAP_FAILED);
    }
    int munmap(void* start, size_t length) override {
        std::shared_lock lock(m_lock);
        return m_device->munmap(start, length);
    }
    // Only the streaming thread polls, and only it releases the node while streaming.
    int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
        return m_device->poll(fds, count, timeoutMs);
    }
    std::vector<std::string> nodes() override { return m_device->nodes(); }

private:
    bool ours(int fd) const { return fd >= 0 && fd == m_fd; }
    static int gone() {
        errno = ENODEV;
        return -1;
    }
    int closeLocked() {
        const int result = m_fd >= 0 ? m_device->close(m_fd) : 0;
        m_fd = -1;
        return result;
    }

    const std::shared_ptr<V4L2Device> m_device;
    mutable std::shared_mutex m_lock;
    int m_fd = -1;  // guarded by m_lock
};

// The memory-mapped buffers of one streaming session; streaming is switched off and the
// buffers are given back when it ends, also when the device has gone.
class V4L2Camera::Buffers {
public:
    Buffers(V4L2Device& device, int fd) : m_device(device), m_fd(fd) {}
    ~Buffers() { end(); }
    Buffers(const Buffers&) = delete;
    Buffers& operator=(const Buffers&) = delete;

    // S_OK once streaming, else the errno of the call that failed.
    HRESULT begin(unsigned count) {
        const int granted = requestBuffers(count);
        if (granted < 0)
            return captureError(errno);
        m_requested = true;
        if (granted < 2)
            return captureError(ENOMEM);
        for (unsigned i = 0; i < static_cast<unsigned>(granted); ++i) {
            v4l2_buffer buf{};
            buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buf.memory = V4L2_MEMORY_MMAP;
            buf.index = i;
            if (retryIoctl(m_device, m_fd, VIDIOC_QUERYBUF, &buf) < 0)
                return captureError(errno);
            Mapping m;
            m.length = buf.length;
            m.start =
                m_device.mmap(buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, buf.m.offset);
            if (m.start == MAP_FAILED)
                return captureError(errno);
            m_mappings.push_back(m);
            if (retryIoctl(m_device, m_fd, VIDIOC_QBUF, &buf) < 0)
                return captureError(errno);
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (retryIoctl(m_device, m_fd, VIDIOC_STREAMON, &type) < 0)
            return captureError(errno);
        m_streaming = true;
        return S_OK;
    }

    // Switches streaming off and gives the buffers back; once.
    void end() {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (m_streaming)
            retryIoctl(m_device, m_fd, VIDIOC_STREAMOFF, &type);
        for (const Mapping& m : m_mappings)
            m_device.munmap(m.start, m.length);
        if (m_requested)
            requestBuffers(0);
        m_streaming = m_requested = false;
        m_mappings.clear();
    }

    const Mapping* mapping(unsigned index) const {
        return index < m_mappings.size() ? &m_mappings[index] : nullptr;
    }

    // 0 with buf filled, or the errno of the dequeue (EAGAIN when no frame is ready).
    int dequeue(v4l2_buffer& buf) {
        buf = {};
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        return retryIoctl(m_device, m_fd, VIDIOC_DQBUF, &buf) < 0 ? errno : 0;
    }
    int requeue(v4l2_buffer& buf) {
        return retryIoctl(m_device, m_fd, VIDIOC_QBUF, &buf) < 0 ? errno : 0;
    }

private:
    // The number of buffers the driver grants, or -1; 0 gives them all back.
    int requestBuffers(unsigned count) {
        v4l2_requestbuffers req{};
        req.count = count;
        req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        req.memory = V4L2_MEMORY_MMAP;
        return retryIoctl(m_device, m_fd, VIDIOC_REQBUFS, &req) < 0 ? -1
                                                                    : static_cast<int>(req.count);
    }

    V4L2Device& m_device;
    int m_fd;
    bool m_requested = false;
    bool m_streaming = false;
    std::vector<Mapping> m_mappings;
};

V4L2Camera::V4L2Camera(std::shared_ptr<V4L2Device> device, std::unique_ptr<Node> node)
    : m_device(std::move(device)), m_node(std::move(node)) {}

V4L2Camera::~V4L2Camera() {
    stop();
}

std::shared_ptr<V4L2Camera> V4L2Camera::open(const std::string& path,
                                             std::shared_ptr<V4L2Device> device, int* openErrno) {
    if (openErrno)
        *openErrno = 0;
    if (!device)
        return nullptr;
    const int f = device->open(path, OpenFlags);
    if (f < 0) {
        // A node whose device had gone before it could be opened is no camera.
        if (openErrno && errno != ENOENT && errno != ENODEV && errno != ENXIO)
            *openErrno = errno;
        return nullptr;
    }
    auto node = std::make_unique<Node>(device);
    node->adopt(f);
    v4l2_capability cap{};
    if (retryIoctl(*node, f, VIDIOC_QUERYCAP, &cap) < 0 || !isCaptureNode(cap) ||
        !offersColour(*node, f))
        return nullptr;

    std::shared_ptr<V4L2Camera> camera(new V4L2Camera(device, std::move(node)));
    camera->m_path = camera->m_openedPath = path;
    camera->m_card = camera->m_name = fixedString(cap.card, sizeof cap.card);
    camera->m_bus = fixedString(cap.bus_info, sizeof cap.bus_info);
    v4l2_format current{};
    current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    CaptureFormat now;
    if (retryIoctl(*camera->m_node, f, VIDIOC_G_FMT, &current) == 0)
        now = {static_cast<LONG>(current.fmt.pix.width), static_cast<LONG>(current.fmt.pix.height),
               0};
    // A camera that goes while it is listed (unplugged meanwhile) is left out, and so is one
    // that could list nothing: what it listed would offer sizes that cannot start.
    int failure = 0;
    camera->m_offers = enumerateOffers(*camera->m_node, f, now, failure);
    if (failure && openErrno)
        *openErrno = failure;
    if (camera->m_offers.empty())
        return nullptr;
    camera->m_running.assign(camera->m_offers.size(), 0);
    camera->m_format = camera->m_offers.front().format;
    for (const Offer& offer : camera->m_offers) {
        if ((offer.format.width == now.width && offer.format.height == now.height) ||
            (offer.requestWidth == static_cast<unsigned>(now.width) &&
             offer.requestHeight == static_cast<unsigned>(now.height)))
            camera->m_format = offer.format;
    }
    return camera;
}

std::vector<std::shared_ptr<V4L2Camera>> V4L2Camera::openAll(
    const std::vector<std::string>& paths, const std::shared_ptr<V4L2Device>& device,
    std::ostream& problems, std::vector<UnavailableCamera>* unavailable) {
    std::vector<std::shared_ptr<V4L2Camera>> cameras;
    for (const std::string& path : paths) {
        int error = 0;
        if (auto camera = open(path, device, &error)) {
            cameras.push_back(std::move(camera));
        } else if (error != 0) {
            problems << "cannot open camera " << path << ": " << std::strerror(error)
                     << (error == EACCES ? " (is the user in the video group?)" : "") << '\n';
            if (unavailable)
                unavailable->push_back({path, error});
        }
    }
    // By port rather than by node number, which follows plug order: the same camera in the
    // same port keeps its place in the list.
    std::ranges::stable_sort(cameras, [](const auto& a, const auto& b) {
        if (const int c = compareBus(a->m_bus, b->m_bus))
            return c < 0;
        return a->m_name < b->m_name;
    });
    std::map<std::string, int> named;
    for (const auto& camera : cameras)
        ++named[camera->m_name];
    for (const auto& camera : cameras) {
        if (named[camera->m_name] > 1 && !camera->m_bus.empty())
            camera->m_name += " (" + camera->m_bus + ")";
    }
    return cameras;
}

std::string V4L2Camera::friendlyName() const {
    return m_name;
}

void V4L2Camera::setFriendlyName(std::string name) {
    m_name = std::move(name);
}

std::string V4L2Camera::busInfo() const {
    return m_bus;
}

std::string V4L2Camera::identity() const {
    return m_card + '\n' + (m_bus.empty() ? m_openedPath : m_bus);
}

std::vector<CaptureFormat> V4L2Camera::formats() const {
    std::lock_guard lock(m_lock);
    std::vector<CaptureFormat> formats;
    for (size_t i = 0; i < m_offers.size(); ++i)
        formats.push_back(offeredLocked(i));
    return formats;
}

CaptureFormat V4L2Camera::currentFormat() const {
    std::lock_guard lock(m_lock);
    return m_format;
}

bool V4L2Camera::lost() const {
    return m_lost.load();
}

// Asks the device for the offer's size, as Motion-JPEG that the streaming thread decodes
// itself (so only the newest frame is decoded) when that is the offer's native format, else
// as BGR24 converted by libv4l2, and takes it when the device answers with the offered size;
// then asks for the offer's rate, and the rate the device reads back becomes the current
// format's and the offer's shown one. offer is one of m_offers; pixelformat gets the format
// in use.
HRESULT V4L2Camera::applyFormat(const Offer& offer, unsigned& pixelformat) {
    const CaptureFormat& format = offer.format;
    const int fd = m_node->fd();
    auto trySet = [&](unsigned wanted) -> int {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = offer.requestWidth;
        f.fmt.pix.height = offer.requestHeight;
        f.fmt.pix.pixelformat = wanted;
        f.fmt.pix.field = V4L2_FIELD_NONE;
        if (retryIoctl(*m_node, fd, VIDIOC_S_FMT, &f) < 0)
            return errno;
        const bool exact = f.fmt.pix.pixelformat == wanted &&
                           f.fmt.pix.width == static_cast<__u32>(format.width) &&
                           f.fmt.pix.height == static_cast<__u32>(format.height);
        return exact ? 0 : EINVAL;
    };
    pixelformat = V4L2_PIX_FMT_MJPEG;
    int error = offer.native == V4L2_PIX_FMT_MJPEG ? trySet(pixelformat) : EINVAL;
    if (error == EINVAL) {
        pixelformat = V4L2_PIX_FMT_BGR24;
        error = trySet(pixelformat);
    }
    if (error)
        return error == EINVAL ? E_INVALIDARG : captureError(error);
    // The rate is a wish, made only when the device named one for the size: a device that
    // keeps its own still delivers frames. The rate it runs at is read back; when it names
    // none, no rate is known.
    LONGLONG running = 0;
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parm.parm.capture.timeperframe = {static_cast<__u32>(format.frameInterval), 10000000};
    if (format.frameInterval > 0 && retryIoctl(*m_node, fd, VIDIOC_S_PARM, &parm) == 0)
        running = intervalOf(parm.parm.capture.timeperframe.numerator,
                             parm.parm.capture.timeperframe.denominator);
    parm = {};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (retryIoctl(*m_node, fd, VIDIOC_G_PARM, &parm) == 0) {
        if (const LONGLONG read = intervalOf(parm.parm.capture.timeperframe.numerator,
                                             parm.parm.capture.timeperframe.denominator))
            running = read;
    }
    CaptureFormat applied = format;
    applied.frameInterval = running;
    std::lock_guard lock(m_lock);
    m_format = applied;
    m_running[static_cast<size_t>(&offer - m_offers.data())] = running;
    return S_OK;
}

// Only checked and kept here: the device gets the format when streaming starts, so a camera
// busy in another program refuses the start, never the size.
bool V4L2Camera::setFormat(const CaptureFormat& format) {
    std::lock_guard run(m_runLock);
    if (m_stream.running())
        return false;
    std::lock_guard lock(m_lock);
    for (size_t i = 0; i < m_offers.size(); ++i) {
        const CaptureFormat& offered = m_offers[i].format;
        if (offered.width != format.width || offered.height != format.height)
            continue;
        const CaptureFormat shown = offeredLocked(i);
        if (format.frameInterval != 0 && format.frameInterval != offered.frameInterval &&
            format.frameInterval != shown.frameInterval)
            return false;
        m_format = shown;
        return true;
    }
    return false;
}

// Offer i as it is shown: at the rate the device ran it at the last time it streamed, else
// at the rate it listed (0 when it listed none).
CaptureFormat V4L2Camera::offeredLocked(size_t i) const {
    CaptureFormat format = m_offers[i].format;
    if (m_running[i] > 0)
        format.frameInterval = m_running[i];
    return format;
}

std::shared_ptr<V4L2Controls> V4L2Camera::loadedControls() const {
    std::lock_guard lock(m_controlsLock);
    return m_controls;
}

std::shared_ptr<V4L2Controls> V4L2Camera::deviceControls() const {
    std::lock_guard lock(m_controlsLock);
    if (!m_controls)
        m_controls = std::make_shared<V4L2Controls>(*m_node, m_node->fd());
    return m_controls;
}

std::vector<SourceControl> V4L2Camera::controls() const {
    return deviceControls()->snapshot();
}

HRESULT V4L2Camera::setControl(size_t index, int value) {
    return deviceControls()->set(index, value);
}

HRESULT V4L2Camera::start(FrameCallback frames, EndCallback ended) {
    if (!frames)
        return E_POINTER;
    std::lock_guard run(m_runLock);
    if (m_stream.running())
        return E_UNEXPECTED;
    // A lost camera gave its descriptor back; it may have come back as another node.
    bool found = false;
    if (m_node->fd() < 0) {
        if (const HRESULT hr = refind(); FAILED(hr))
            return hr;
        found = true;
    }
    // The offer of the current size: its native format and the offered rate, not the rate
    // read back last time.
    const CaptureFormat format = currentFormat();
    const auto offer = std::ranges::find_if(m_offers, [&](const Offer& o) {
        return o.format.width == format.width && o.format.height == format.height;
    });
    if (offer == m_offers.end())
        return E_UNEXPECTED;
    Layout layout;
    HRESULT hr = applyFormat(*offer, layout.pixelformat);
    // A camera unplugged while stopped shows at the first call on its old descriptor.
    if (captureErrno(hr) == ENODEV && !found) {
        m_node->release();
        hr = refind();
        if (SUCCEEDED(hr))
            hr = applyFormat(*offer, layout.pixelformat);
    }
    if (FAILED(hr))
        return hr;
    layout.format = currentFormat();
    const int fd = m_node->fd();
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (retryIoctl(*m_node, fd, VIDIOC_G_FMT, &f) < 0)
        return captureError(errno);
    layout.bytesPerLine = std::max<size_t>(
        f.fmt.pix.bytesperline, static_cast<size_t>(layout.format.width) * BytesPerPixel);
    auto buffers = std::make_unique<Buffers>(*m_node, fd);
    hr = buffers->begin(BufferCount);
    if (FAILED(hr))
        return hr;
    // Some drivers change control values and flags when streaming starts; controls not read
    // yet are read fresh when first asked for.
    if (const auto controls = loadedControls())
        controls->refresh();
    m_buffers = std::move(buffers);
    m_lost = false;
    hr = m_stream.start([this, frames = std::move(frames), ended = std::move(ended), layout] {
        stream(frames, ended, layout);
    });
    if (FAILED(hr))
        m_buffers.reset();
    return hr;
}

void V4L2Camera::lendBuffers(BufferLender lender) {
    std::lock_guard run(m_runLock);
    if (!m_stream.running())
        m_lender = std::move(lender);
}

// Looks for the camera among the capture nodes by its port and takes the first that is on
// it with its card: a camera plugged back comes as whichever node the kernel gave it, the
// node it had may be another camera's by now, and another camera may be in its port.
// Without a port only its own node is tried.
HRESULT V4L2Camera::refind() {
    const std::vector<std::string> candidates =
        m_bus.empty() ? std::vector<std::string>{m_path} : m_device->nodes();
    for (const std::string& path : candidates) {
        const int f = m_device->open(path, OpenFlags);
        if (f < 0)
            continue;
        v4l2_capability cap{};
        if (retryIoctl(*m_device, f, VIDIOC_QUERYCAP, &cap) == 0 && isCaptureNode(cap) &&
            fixedString(cap.bus_info, sizeof cap.bus_info) == m_bus &&
            fixedString(cap.card, sizeof cap.card) == m_card) {
            {
                // Controls read from the old node are read again from the new one when asked for.
                std::lock_guard lock(m_controlsLock);
                m_controls.reset();
            }
            m_node->adopt(f);
            m_path = path;
            m_lost = false;
            return S_OK;
        }
        m_device->close(f);
    }
    return captureError(ENODEV);
}

void V4L2Camera::stop() {
    std::lock_guard run(m_runLock);
    if (!m_stream.running())
        return;
    m_stream.stop();
    m_buffers.reset();
}

// Turns a dequeued buffer into a bottom-up frame; false for a frame flagged damaged, cut
// short or not decodable, which is dropped rather than shown or read past its end.
bool V4L2Camera::unpack(const v4l2_buffer& buf, const Mapping& mapping, const Layout& layout,
                        V4L2MjpegDecoder& decoder, BYTE* frame) {
    const CaptureFormat& format = layout.format;
    if ((buf.flags & V4L2_BUF_FLAG_ERROR) || buf.bytesused > mapping.length)
        return false;
    const auto* data = static_cast<const BYTE*>(mapping.start);
    if (layout.pixelformat == V4L2_PIX_FMT_MJPEG)
        return decoder.decode(data, buf.bytesused, format.width, format.height, frame);
    const size_t needed = layout.bytesPerLine * static_cast<size_t>(format.height - 1) +
                          static_cast<size_t>(format.width) * BytesPerPixel;
    if (buf.bytesused < needed)
        return false;
    copyTopDownToFrame(data, layout.bytesPerLine, format.width, format.height, frame);
    return true;
}

// The device is given back at once: the kernel keeps a removed camera's node number taken
// while a descriptor of it is open, and a camera plugged back must not find it so.
bool V4L2Camera::frameReady(int fd) {
    pollfd device{fd, POLLIN, 0};
    return m_node->poll(&device, 1, 0) == 1 && (device.revents & POLLIN);
}

void V4L2Camera::streamEnded(const EndCallback& ended, HRESULT reason) {
    m_buffers->end();
    m_node->release();
    m_lost = true;
    if (ended)
        ended(reason);
}

// Runs on the streaming thread; m_buffers stays fixed until stop() has joined it.
// Every frame the device has ready is taken and all but the newest go straight back, so the
// picture never lags behind a queue of older frames.
void V4L2Camera::stream(const FrameCallback& frames, const EndCallback& ended,
                        const Layout& layout) {
    const CaptureFormat& format = layout.format;
    const LONG bytes = static_cast<LONG>(frameBytes(format.width, format.height));
    std::vector<BYTE> own;  // only when no buffer is lent
    V4L2MjpegDecoder decoder;
    Buffers& buffers = *m_buffers;
    const int fd = m_node->fd();
    const int wake = m_stream.wakeDescriptor();
    int failures = 0;  // in a row
    auto failed = [&] { return ++failures >= MaxFailuresInRow; };
    bool haveFirst = false;
    LONGLONG first = 0;
    // A camera that stops sending is lost, not a picture that silently freezes.
    using Clock = std::chrono::steady_clock;
    auto stalledAt = Clock::now() + std::chrono::milliseconds(StallMs);
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(stalledAt - Clock::now()).count();
        const int ready =
            m_device->poll(fds, 2, static_cast<int>(std::max<decltype(left)>(left, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return streamEnded(ended, captureError(errno));
        if (fds[1].revents & POLLIN)
            return;
        if (ready == 0)
            return streamEnded(ended, captureError(ETIMEDOUT));
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            return streamEnded(ended, captureError(ENODEV));
        v4l2_buffer buf;
        int error = buffers.dequeue(buf);
        if (error == EAGAIN)
            continue;
        stalledAt = Clock::now() + std::chrono::milliseconds(StallMs);
        // libv4l2 gives EIO for a frame it could not decode, and has queued its buffer again.
        if (error == EIO && !failed())
            continue;
        if (error == EIO)
            return streamEnded(ended, CaptureDamagedFrames);
        if (error)
            return streamEnded(ended, captureError(error));
        // Each dequeue follows a poll that found a frame ready: libv4l2 reports every dequeue
        // that finds none on standard error.
        for (v4l2_buffer newer; frameReady(fd) && buffers.dequeue(newer) == 0; buf = newer) {
            if ((error = buffers.requeue(buf)) != 0)
                return streamEnded(ended, captureError(error));
        }
        const auto* mapping = buffers.mapping(buf.index);
        BYTE* frame = m_lender ? m_lender(bytes) : nullptr;
        if (!frame) {
            own.resize(static_cast<size_t>(bytes));
            frame = own.data();
        }
        if (mapping && unpack(buf, *mapping, layout, decoder, frame)) {
            failures = 0;
            const LONGLONG at =
                static_cast<LONGLONG>(buf.timestamp.tv_sec) * 10000000 + buf.timestamp.tv_usec * 10;
            if (!haveFirst) {
                first = at;
                haveFirst = true;
            }
            frames(frame, bytes, at - first);
        } else if (failed()) {
            return streamEnded(ended, CaptureDamagedFrames);
        }
        if ((error = buffers.requeue(buf)) != 0)
            return streamEnded(ended, captureError(error));
    }
}

}  // namespace dshow::sources
