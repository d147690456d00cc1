#include "V4L2Formats.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <optional>

namespace dshow::sources {
namespace {

struct Size {
    unsigned width, height;
};
constexpr Size CommonSizes[] = {{320, 240},  {352, 288},   {640, 360},  {640, 480},  {800, 600},
                                {960, 540},  {1024, 768},  {1280, 720}, {1280, 960}, {1280, 1024},
                                {1600, 900}, {1600, 1200}, {1920, 1080}};

// Single-channel formats: a node offering only these is an infrared or depth sensor.
constexpr __u32 MonochromeFormats[] = {
    V4L2_PIX_FMT_GREY,   V4L2_PIX_FMT_Y4,   V4L2_PIX_FMT_Y6,  V4L2_PIX_FMT_Y10,
    V4L2_PIX_FMT_Y12,    V4L2_PIX_FMT_Y14,  V4L2_PIX_FMT_Y16, V4L2_PIX_FMT_Y10BPACK,
    V4L2_PIX_FMT_Y8I,    V4L2_PIX_FMT_Y12I, V4L2_PIX_FMT_Z16, V4L2_PIX_FMT_INZI,
    V4L2_PIX_FMT_Y16_BE, V4L2_PIX_FMT_CNF4};

bool onStep(unsigned value, unsigned minimum, unsigned maximum, unsigned step) {
    return value >= minimum && value <= maximum && (step <= 1 || (value - minimum) % step == 0);
}

// The listing ioctls of one node. The end of a list (EINVAL) and a call the driver lacks
// (ENOTTY) are answers. A device that has gone (ENODEV) ends the listing: no further call
// is made, and what it listed up to then is no camera's. Any other error (firmware failing
// a request) fails that call alone; the first is kept, to name when nothing could be listed.
class Lister {
public:
    Lister(V4L2Device& device, int fd) : m_device(device), m_fd(fd) {}
    // 0, or the call's errno.
    int ask(unsigned long request, void* arg) {
        if (m_gone)
            return m_gone;
        if (retryIoctl(m_device, m_fd, request, arg) == 0)
            return 0;
        const int error = errno;
        if (error == ENODEV || error == ENXIO)
            m_gone = error;
        else if (error != EINVAL && error != ENOTTY && !m_failed)
            m_failed = error;
        return error;
    }
    int gone() const { return m_gone; }
    int failed() const { return m_failed; }

private:
    V4L2Device& m_device;
    const int m_fd;
    int m_gone = 0;
    int m_failed = 0;
};

// The fastest interval the device lists for a pixel format at a size; none when it lists
// none it can name, or its list fails part-way: the one it failed to name may be faster.
std::optional<LONGLONG> fastestInterval(Lister& list, unsigned pixelformat, unsigned width,
                                        unsigned height) {
    v4l2_frmivalenum ival{};
    ival.pixel_format = pixelformat;
    ival.width = width;
    ival.height = height;
    std::optional<LONGLONG> fastest;
    auto take = [&](const v4l2_fract& f) {
        if (const LONGLONG interval = intervalOf(f.numerator, f.denominator))
            fastest = std::min(fastest.value_or(interval), interval);
    };
    for (;; ++ival.index) {
        if (const int error = list.ask(VIDIOC_ENUM_FRAMEINTERVALS, &ival))
            return error == EINVAL ? fastest : std::nullopt;
        if (ival.type != V4L2_FRMIVAL_TYPE_DISCRETE) {
            take(ival.stepwise.min);
            return fastest;
        }
        take(ival.discrete);
    }
}

// The sizes the device lists for a pixel format, in its order; a range (always the one
// entry) gives the common sizes on its steps and current.
std::vector<Size> sizesOf(Lister& list, unsigned pixelformat, const CaptureFormat& current) {
    std::vector<Size> sizes;
    v4l2_frmsizeenum size{};
    size.pixel_format = pixelformat;
    for (; list.ask(VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
        if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({size.discrete.width, size.discrete.height});
            continue;
        }
        const v4l2_frmsize_stepwise& s = size.stepwise;
        for (const Size& common : CommonSizes) {
            if (onStep(common.width, s.min_width, s.max_width, s.step_width) &&
                onStep(common.height, s.min_height, s.max_height, s.step_height))
                sizes.push_back(common);
        }
        if (current.width > 0 && current.height > 0 &&
            onStep(static_cast<unsigned>(current.width), s.min_width, s.max_width, 1) &&
            onStep(static_cast<unsigned>(current.height), s.min_height, s.max_height, 1))
            sizes.push_back(
                {static_cast<unsigned>(current.width), static_cast<unsigned>(current.height)});
        break;
    }
    return sizes;
}

// The size libv4l2 delivers BGR24 in when asked for size: it converts to a width that is a
// multiple of 8 and an even height (854 x 480 comes as 848 x 480), and may take another of
// the camera's sizes. None when it offers no BGR24 there. A driver that cannot try formats
// is taken at its word.
std::optional<Size> bgrSizeFor(Lister& list, const Size& size) {
    v4l2_format f{};
    f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    f.fmt.pix.width = size.width;
    f.fmt.pix.height = size.height;
    f.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    f.fmt.pix.field = V4L2_FIELD_NONE;
    if (const int error = list.ask(VIDIOC_TRY_FMT, &f))
        return error == ENOTTY ? std::optional(size) : std::nullopt;
    if (f.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24 || f.fmt.pix.width == 0 ||
        f.fmt.pix.height == 0)
        return std::nullopt;
    return Size{f.fmt.pix.width, f.fmt.pix.height};
}

// The formats the camera itself sends that can become colour frames: Motion-JPEG and the
// uncompressed colour formats; libv4l2's conversions are not among them.
std::vector<v4l2_fmtdesc> nativeColourFormats(Lister& list) {
    std::vector<v4l2_fmtdesc> natives;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (; list.ask(VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        if ((desc.flags & V4L2_FMT_FLAG_EMULATED) ||
            std::ranges::count(MonochromeFormats, desc.pixelformat))
            continue;
        if (desc.pixelformat == V4L2_PIX_FMT_MJPEG || !(desc.flags & V4L2_FMT_FLAG_COMPRESSED))
            natives.push_back(desc);
    }
    return natives;
}

// Whether offer a streams its size better than b: at a known rate rather than an unknown
// one, faster, and at the same rate uncompressed.
bool better(const Offer& a, const Offer& b) {
    const bool aKnown = a.format.frameInterval > 0, bKnown = b.format.frameInterval > 0;
    if (aKnown != bKnown)
        return aKnown;
    if (a.format.frameInterval != b.format.frameInterval)
        return a.format.frameInterval < b.format.frameInterval;
    return a.native != V4L2_PIX_FMT_MJPEG && b.native == V4L2_PIX_FMT_MJPEG;
}

}  // namespace

LONGLONG intervalOf(unsigned numerator, unsigned denominator) {
    if (numerator == 0 || denominator == 0)
        return 0;
    return static_cast<LONGLONG>(numerator) * 10000000 / denominator;
}

bool offersColour(V4L2Device& device, int fd) {
    bool bgr = false, native = false, colourSource = false;
    v4l2_fmtdesc desc{};
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    for (; retryIoctl(device, fd, VIDIOC_ENUM_FMT, &desc) == 0; ++desc.index) {
        bgr = bgr || desc.pixelformat == V4L2_PIX_FMT_BGR24;
        // libv4l2 marks the formats it makes by conversion.
        if (desc.flags & V4L2_FMT_FLAG_EMULATED)
            continue;
        native = true;
        if (!std::ranges::count(MonochromeFormats, desc.pixelformat))
            colourSource = true;
    }
    // libv4l2 lists only its conversions for a camera whose own formats all need converting
    // (NV12, M420, Bayer) and for one mounted upside down; it converts only from camera
    // formats it knows, so there is a picture to convert.
    return bgr && (colourSource || !native);
}

std::vector<Offer> enumerateOffers(V4L2Device& device, int fd, const CaptureFormat& current,
                                   int& failure) {
    Lister list(device, fd);
    std::vector<Offer> offers;
    // Each size as the stream delivers it, streamed the better way.
    auto add = [&](unsigned native, const Size& request) {
        const bool mjpeg = native == V4L2_PIX_FMT_MJPEG;
        Size delivered = request;
        if (!mjpeg) {
            const std::optional<Size> bgr = bgrSizeFor(list, request);
            if (!bgr)
                return;
            delivered = *bgr;
        }
        const std::optional<LONGLONG> interval = fastestInterval(
            list, mjpeg ? native : V4L2_PIX_FMT_BGR24, delivered.width, delivered.height);
        const Offer offer{{static_cast<LONG>(delivered.width), static_cast<LONG>(delivered.height),
                           interval.value_or(0)},
                          native,
                          request.width,
                          request.height};
        const auto listed = std::ranges::find_if(offers, [&](const Offer& o) {
            return o.format.width == offer.format.width && o.format.height == offer.format.height;
        });
        if (listed == offers.end())
            offers.push_back(offer);
        else if (better(offer, *listed))
            *listed = offer;
    };
    for (const v4l2_fmtdesc& native : nativeColourFormats(list))
        for (const Size& size : sizesOf(list, native.pixelformat, current))
            add(native.pixelformat, size);
    if (offers.empty())
        for (const Size& size : sizesOf(list, V4L2_PIX_FMT_BGR24, current))
            add(V4L2_PIX_FMT_BGR24, size);
    // A device that lists no sizes at all still streams its current one.
    if (offers.empty() && current.width > 0 && current.height > 0)
        add(V4L2_PIX_FMT_BGR24,
            {static_cast<unsigned>(current.width), static_cast<unsigned>(current.height)});
    // libv4l2 answers some listings from what it read when the node was opened, so they
    // cannot show a camera unplugged since: ask whether it is still there. A camera that has
    // gone is named by its going; one that lists nothing at all, by the first failure.
    v4l2_capability cap{};
    list.ask(VIDIOC_QUERYCAP, &cap);
    failure = list.gone() ? list.gone() : offers.empty() ? list.failed() : 0;
    if (failure)
        return {};
    std::ranges::sort(offers, {},
                      [](const Offer& o) { return std::pair(o.format.width, o.format.height); });
    return offers;
}

}  // namespace dshow::sources
