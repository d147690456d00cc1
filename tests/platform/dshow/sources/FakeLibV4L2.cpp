#include "FakeLibV4L2.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "FakeV4L2Device.h"

namespace fakelibv4l2 {
namespace {

// What libv4lconvert converts to, in the order ENUM_FMT lists them.
constexpr __u32 Conversions[] = {V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24, V4L2_PIX_FMT_YUV420,
                                 V4L2_PIX_FMT_YVU420};
// Kernel formats it converts from (those the tests use); formats outside both lists are only
// passed through.
constexpr __u32 PassedFormats[] = {V4L2_PIX_FMT_MJPEG,  V4L2_PIX_FMT_JPEG,  V4L2_PIX_FMT_YUYV,
                                   V4L2_PIX_FMT_YVYU,   V4L2_PIX_FMT_UYVY,  V4L2_PIX_FMT_YUV420,
                                   V4L2_PIX_FMT_YVU420, V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24,
                                   V4L2_PIX_FMT_GREY};
// Formats that libv4l2 hides when a camera has nothing else it could pass through.
constexpr __u32 ConvertedOnlyFormats[] = {V4L2_PIX_FMT_NV12, V4L2_PIX_FMT_M420};

bool isConversion(__u32 format) {
    return std::ranges::count(Conversions, format) > 0;
}
bool isPassed(__u32 format) {
    return std::ranges::count(PassedFormats, format) > 0;
}
bool isSource(__u32 format) {
    return isPassed(format) || std::ranges::count(ConvertedOnlyFormats, format) > 0;
}

// The kernel formats libv4l2 can convert from, uncompressed ones first: it converts from
// those where it has the choice.
std::vector<v4l2_fmtdesc> sources(const FakeNode& node) {
    std::vector<v4l2_fmtdesc> found;
    for (const v4l2_fmtdesc& f : node.formats)
        if (isSource(f.pixelformat))
            found.push_back(f);
    std::ranges::stable_partition(
        found, [](const v4l2_fmtdesc& f) { return !(f.flags & V4L2_FMT_FLAG_COMPRESSED); });
    return found;
}

// libv4l2 lists only its conversions for a camera on its upside-down list, and for one whose
// formats all need converting.
bool conversionsOnly(const FakeNode& node) {
    const auto from = sources(node);
    if (from.empty())
        return false;
    return node.upsideDown || std::ranges::none_of(from, [](const v4l2_fmtdesc& f) {
               return isPassed(f.pixelformat);
           });
}

bool converts(const FakeNode& node, __u32 format) {
    return isConversion(format) && !sources(node).empty();
}

bool listedNatively(const FakeNode& node, __u32 format) {
    return !conversionsOnly(node) && std::ranges::any_of(node.formats, [&](const v4l2_fmtdesc& f) {
        return f.pixelformat == format;
    });
}

const std::vector<v4l2_frmsizeenum>* kernelSizes(const FakeNode& node, __u32 format) {
    const auto it = node.sizes.find(format);
    return it == node.sizes.end() || it->second.empty() ? nullptr : &it->second;
}

v4l2_pix_format pixOf(__u32 format, __u32 width, __u32 height) {
    v4l2_pix_format p{};
    p.pixelformat = format;
    p.width = width;
    p.height = height;
    p.field = V4L2_FIELD_NONE;
    p.colorspace = V4L2_COLORSPACE_SRGB;
    switch (format) {
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_BGR24:
        p.bytesperline = width * 3;
        p.sizeimage = width * height * 3;
        break;
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_YVYU:
    case V4L2_PIX_FMT_UYVY:
        p.bytesperline = width * 2;
        p.sizeimage = width * height * 2;
        break;
    case V4L2_PIX_FMT_GREY:
        p.bytesperline = width;
        p.sizeimage = width * height;
        break;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: p.sizeimage = width * height * 3; break;  // the largest frame
    default:
        p.bytesperline = width;
        p.sizeimage = width * height * 3 / 2;
        break;
    }
    return p;
}

// The kernel's answer to a format request: the nearest listed size, or the requested one
// brought into a range; a format it does not have becomes its first.
v4l2_pix_format kernelTry(const FakeNode& node, __u32 format, __u32 width, __u32 height) {
    if (std::ranges::none_of(node.formats,
                             [&](const v4l2_fmtdesc& f) { return f.pixelformat == format; }) &&
        !node.formats.empty())
        format = node.formats.front().pixelformat;
    const auto* sizes = kernelSizes(node, format);
    if (sizes && sizes->front().type != V4L2_FRMSIZE_TYPE_DISCRETE) {
        const v4l2_frmsize_stepwise& s = sizes->front().stepwise;
        auto fit = [](__u32 v, __u32 lo, __u32 hi, __u32 step) {
            v = std::clamp(v, lo, hi);
            return step > 1 ? lo + (v - lo) / step * step : v;
        };
        width = fit(width, s.min_width, s.max_width, s.step_width);
        height = fit(height, s.min_height, s.max_height, s.step_height);
    } else if (sizes) {
        auto distance = [&](const v4l2_frmsizeenum& s) {
            return std::abs(static_cast<long>(s.discrete.width) - width) +
                   std::abs(static_cast<long>(s.discrete.height) - height);
        };
        const auto nearest = std::ranges::min_element(*sizes, {}, distance);
        width = nearest->discrete.width;
        height = nearest->discrete.height;
    }
    return pixOf(format, width, height);
}

struct Size {
    __u32 width, height;
    bool operator==(const Size&) const = default;
};

// libv4lconvert delivers a width that is a multiple of 8 and an even height.
Size rounded(Size s) {
    return {s.width & ~7u, s.height & ~1u};
}

struct Conversion {
    __u32 source;     // the kernel format converted from
    Size sourceSize;  // the kernel's size
    Size size;        // what the conversion delivers
};

// The kernel size libv4l2 converts from for a requested size (its choice for a camera with
// listed sizes: one that holds the request within 7 x 1 pixels, else the nearest one inside
// it, else the first), and the size it then delivers: the source's, rounded down, or the
// request's where the source holds it within those 7 x 1 pixels.
Conversion convert(const FakeNode& node, Size wanted) {
    const auto from = sources(node);
    std::optional<Conversion> chosen;
    for (const v4l2_fmtdesc& f : from) {
        const auto* sizes = kernelSizes(node, f.pixelformat);
        if (!sizes || sizes->front().type != V4L2_FRMSIZE_TYPE_DISCRETE) {
            const v4l2_pix_format p = kernelTry(node, f.pixelformat, wanted.width, wanted.height);
            chosen = Conversion{f.pixelformat, {p.width, p.height}, {}};
            break;
        }
    }
    if (!chosen) {
        std::vector<Size> listed;  // in the kernel's order
        for (const v4l2_fmtdesc& f : node.formats)
            if (const auto* sizes =
                    isSource(f.pixelformat) ? kernelSizes(node, f.pixelformat) : nullptr)
                for (const v4l2_frmsizeenum& s : *sizes)
                    listed.push_back({s.discrete.width, s.discrete.height});
        auto holds = [&](Size s) {
            return s.width >= wanted.width && s.width <= wanted.width + 7 &&
                   s.height >= wanted.height && s.height <= wanted.height + 1;
        };
        auto inside = [&](Size s) { return s.width <= wanted.width && s.height <= wanted.height; };
        auto gap = [&](Size s) {
            const long dx = wanted.width - s.width, dy = wanted.height - s.height;
            return dx * dx + dy * dy;
        };
        Size pick = listed.front();
        if (const auto it = std::ranges::find_if(listed, holds); it != listed.end()) {
            pick = *it;
        } else {
            std::optional<Size> best;
            for (Size s : listed)
                if (inside(s) && (!best || gap(s) < gap(*best)))
                    best = s;
            pick = best.value_or(pick);
        }
        // The format: the first (uncompressed before compressed) that lists the size.
        for (const v4l2_fmtdesc& f : from) {
            const auto* sizes = kernelSizes(node, f.pixelformat);
            if (sizes && std::ranges::any_of(*sizes, [&](const v4l2_frmsizeenum& s) {
                    return Size{s.discrete.width, s.discrete.height} == pick;
                })) {
                chosen = Conversion{f.pixelformat, pick, {}};
                break;
            }
        }
    }
    const Size s = chosen->sourceSize;
    const bool held = s.width >= wanted.width && s.width <= wanted.width + 7 &&
                      s.height >= wanted.height && s.height <= wanted.height + 1;
    chosen->size = rounded(held ? wanted : s);
    return *chosen;
}

}  // namespace

std::vector<v4l2_fmtdesc> listedFormats(const FakeNode& node) {
    std::vector<v4l2_fmtdesc> listed;
    if (!conversionsOnly(node))
        listed = node.formats;
    if (sources(node).empty())
        return listed;
    for (__u32 format : Conversions) {
        if (std::ranges::any_of(listed,
                                [&](const v4l2_fmtdesc& f) { return f.pixelformat == format; }))
            continue;
        listed.push_back(fakeFormat(format, V4L2_FMT_FLAG_EMULATED));
    }
    return listed;
}

int frameSize(const FakeNode& node, v4l2_frmsizeenum& size) {
    std::vector<v4l2_frmsizeenum> listed;
    if (converts(node, size.pixel_format)) {
        // Every size of every format converted from, rounded as delivered; a range as it is.
        for (const v4l2_fmtdesc& f : node.formats) {
            const auto* sizes =
                isSource(f.pixelformat) ? kernelSizes(node, f.pixelformat) : nullptr;
            if (!sizes)
                continue;
            if (sizes->front().type != V4L2_FRMSIZE_TYPE_DISCRETE) {
                listed = {sizes->front()};
                break;
            }
            for (const v4l2_frmsizeenum& s : *sizes) {
                const Size r = rounded({s.discrete.width, s.discrete.height});
                if (std::ranges::none_of(listed, [&](const v4l2_frmsizeenum& l) {
                        return Size{l.discrete.width, l.discrete.height} == r;
                    }))
                    listed.push_back(discreteSize(r.width, r.height));
            }
        }
    } else if (listedNatively(node, size.pixel_format)) {
        if (const auto* sizes = kernelSizes(node, size.pixel_format))
            listed = *sizes;
    }
    if (size.index >= listed.size())
        return EINVAL;
    const __u32 index = size.index, format = size.pixel_format;
    size = listed[index];
    size.index = index;
    size.pixel_format = format;
    return 0;
}

int frameInterval(const FakeNode& node, v4l2_frmivalenum& interval) {
    __u32 format = interval.pixel_format;
    Size at{interval.width, interval.height};
    if (converts(node, format)) {
        // The rates of the kernel format and size the conversion comes from, for a size it
        // delivers as asked.
        const Conversion c = convert(node, at);
        if (!(c.size == at))
            return EINVAL;
        format = c.source;
        at = c.sourceSize;
    } else if (!listedNatively(node, format)) {
        return EINVAL;
    }
    const auto it = node.intervals.find({format, at.width, at.height});
    if (it == node.intervals.end() || interval.index >= it->second.size())
        return EINVAL;
    const v4l2_frmivalenum& e = it->second[interval.index];
    interval.type = e.type;
    interval.stepwise = e.stepwise;  // the union's largest member
    return 0;
}

int tryFormat(const FakeNode& node, v4l2_pix_format& pix) {
    __u32 format = pix.pixelformat;
    // A format it neither converts to nor shows: the kernel's own first, or a conversion
    // where it shows only conversions.
    if (!converts(node, format) && !listedNatively(node, format) && conversionsOnly(node))
        format = V4L2_PIX_FMT_RGB24;
    if (converts(node, format)) {
        const Conversion c = convert(node, {pix.width, pix.height});
        pix = pixOf(format, c.size.width, c.size.height);
    } else {
        pix = kernelTry(node, format, pix.width, pix.height);
    }
    return 0;
}

v4l2_pix_format currentFormat(const FakeNode& node) {
    // Where it shows only conversions, libv4l2 sets one up as the device is opened.
    if (conversionsOnly(node) && !isConversion(node.pix.pixelformat)) {
        v4l2_pix_format p = node.pix;
        p.pixelformat = V4L2_PIX_FMT_RGB24;
        tryFormat(node, p);
        return p;
    }
    return node.pix;
}

}  // namespace fakelibv4l2
