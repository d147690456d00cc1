#include "V4L2Controls.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

#include "dshow/CaptureErrors.h"

namespace dshow::sources {

namespace {

// Asked for one by one when the driver cannot walk its controls with V4L2_CTRL_FLAG_NEXT_CTRL.
constexpr unsigned FallbackControls[] = {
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

std::string fixedString(const __u8* text, size_t size) {
    const char* chars = reinterpret_cast<const char*>(text);
    return std::string(chars, strnlen(chars, size));
}

unsigned pageFlags(__u32 flags) {
    unsigned page = 0;
    if (flags & V4L2_CTRL_FLAG_INACTIVE)
        page |= SourceControl::Disabled;
    if (flags & (V4L2_CTRL_FLAG_READ_ONLY | V4L2_CTRL_FLAG_GRABBED))
        page |= SourceControl::ReadOnly;
    return page;
}

bool shown(const v4l2_queryctrl& query) {
    const unsigned cls = V4L2_CTRL_ID2CLASS(query.id);
    if (cls != V4L2_CTRL_CLASS_USER && cls != V4L2_CTRL_CLASS_CAMERA)
        return false;
    if (query.flags & (V4L2_CTRL_FLAG_DISABLED | V4L2_CTRL_FLAG_WRITE_ONLY))
        return false;
    switch (query.type) {
    case V4L2_CTRL_TYPE_INTEGER:
    case V4L2_CTRL_TYPE_BOOLEAN:
    case V4L2_CTRL_TYPE_MENU:
    case V4L2_CTRL_TYPE_INTEGER_MENU: return true;
    default: return false;
    }
}

}  // namespace

V4L2Controls::V4L2Controls(V4L2Device& device, int fd) : m_device(device), m_fd(fd) {
    load();
}

// Whether the walk on from the control after id fails on a control that does not answer,
// rather than giving the next control or reaching the end.
bool V4L2Controls::walkFailsAfter(unsigned id) {
    v4l2_queryctrl query{};
    query.id = id | V4L2_CTRL_FLAG_NEXT_CTRL;
    return retryIoctl(m_device, m_fd, VIDIOC_QUERYCTRL, &query) < 0 && errno != EINVAL &&
           errno != ENOTTY;
}

// The id of a control after from that does not answer, found by halving: the walk from
// below it fails, from it on it goes past it. 0 when none can be told apart.
unsigned V4L2Controls::failingControlAfter(unsigned from) {
    unsigned failing = from, passing = V4L2_CTRL_ID_MASK;
    if (walkFailsAfter(passing))
        return 0;
    while (passing - failing > 1) {
        const unsigned middle = failing + (passing - failing) / 2;
        (walkFailsAfter(middle) ? failing : passing) = middle;
    }
    return passing;
}

std::vector<v4l2_queryctrl> V4L2Controls::query() {
    std::vector<v4l2_queryctrl> found;
    bool skipped = false;
    // A control that fails to answer (a camera that does not give its limits) is skipped:
    // the walk goes on after it.
    for (unsigned from = 0;;) {
        v4l2_queryctrl query{};
        query.id = from | V4L2_CTRL_FLAG_NEXT_CTRL;
        if (retryIoctl(m_device, m_fd, VIDIOC_QUERYCTRL, &query) == 0) {
            if (query.id <= from)
                break;  // a driver that does not advance would loop for ever
            found.push_back(query);
            from = query.id;
            continue;
        }
        if (errno == EINVAL || errno == ENOTTY || !(from = failingControlAfter(from)))
            break;
        skipped = true;
    }
    // Asked for one by one when there is no walk, and where skipping may have passed over
    // more than the control that failed.
    if (found.empty() || skipped) {
        for (unsigned id : FallbackControls) {
            v4l2_queryctrl query{};
            query.id = id;
            if (std::ranges::none_of(found, [&](const v4l2_queryctrl& q) { return q.id == id; }) &&
                retryIoctl(m_device, m_fd, VIDIOC_QUERYCTRL, &query) == 0)
                found.push_back(query);
        }
        std::ranges::sort(found, {}, &v4l2_queryctrl::id);
    }
    return found;
}

void V4L2Controls::load() {
    const std::vector<v4l2_queryctrl> found = query();

    std::lock_guard lock(m_lock);
    for (const v4l2_queryctrl& q : found) {
        if (!shown(q))
            continue;
        Entry e;
        e.id = q.id;
        SourceControl& c = e.page;
        c.name = fixedString(q.name, sizeof q.name);
        c.minimum = q.minimum;
        c.maximum = q.maximum;
        c.step = std::max(q.step, 1);
        c.kind = q.type == V4L2_CTRL_TYPE_INTEGER   ? SourceControl::Kind::Slider
                 : q.type == V4L2_CTRL_TYPE_BOOLEAN ? SourceControl::Kind::Check
                                                    : SourceControl::Kind::Choice;
        if (c.kind == SourceControl::Kind::Choice) {
            // Only the entries the device names are choices; the others are gaps.
            for (int i = q.minimum; i <= q.maximum; ++i) {
                v4l2_querymenu menu{};
                menu.id = q.id;
                menu.index = static_cast<__u32>(i);
                if (retryIoctl(m_device, m_fd, VIDIOC_QUERYMENU, &menu) < 0)
                    continue;
                e.menuValues.push_back(i);
                c.choices.push_back(q.type == V4L2_CTRL_TYPE_MENU
                                        ? fixedString(menu.name, sizeof menu.name)
                                        : std::to_string(menu.value));
            }
            if (e.menuValues.empty())
                continue;
            c.minimum = 0;
            c.maximum = static_cast<int>(e.menuValues.size()) - 1;
            c.step = 1;
        }
        c.defaultValue = pageValue(e, q.default_value);
        c.value = c.defaultValue;
        c.flags = pageFlags(q.flags);
        read(e);
        m_entries.push_back(std::move(e));
    }
}

int V4L2Controls::pageValue(const Entry& entry, int deviceValue) const {
    if (entry.page.kind != SourceControl::Kind::Choice)
        return deviceValue;
    const auto it = std::ranges::find(entry.menuValues, deviceValue);
    return it == entry.menuValues.end() ? 0 : static_cast<int>(it - entry.menuValues.begin());
}

bool V4L2Controls::read(Entry& entry) {
    v4l2_queryctrl query{};
    query.id = entry.id;
    if (retryIoctl(m_device, m_fd, VIDIOC_QUERYCTRL, &query) == 0)
        entry.page.flags = pageFlags(query.flags);
    v4l2_control value{};
    value.id = entry.id;
    if (retryIoctl(m_device, m_fd, VIDIOC_G_CTRL, &value) < 0)
        return false;
    entry.page.value = pageValue(entry, value.value);
    return true;
}

std::vector<SourceControl> V4L2Controls::snapshot() const {
    std::lock_guard lock(m_lock);
    std::vector<SourceControl> controls;
    controls.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        controls.push_back(e.page);
    return controls;
}

HRESULT V4L2Controls::set(size_t index, int value) {
    std::lock_guard lock(m_lock);
    if (index >= m_entries.size())
        return E_INVALIDARG;
    Entry& e = m_entries[index];
    v4l2_control ctrl{};
    ctrl.id = e.id;
    ctrl.value = std::clamp(value, e.page.minimum, e.page.maximum);
    if (e.page.kind == SourceControl::Kind::Choice)
        ctrl.value = e.menuValues[static_cast<size_t>(ctrl.value)];
    if (retryIoctl(m_device, m_fd, VIDIOC_S_CTRL, &ctrl) < 0)
        return captureError(errno);
    // The value the device took (it answers with it), kept where it cannot be read back.
    e.page.value = pageValue(e, ctrl.value);
    for (Entry& other : m_entries)
        read(other);
    return S_OK;
}

void V4L2Controls::refresh() {
    std::lock_guard lock(m_lock);
    for (Entry& e : m_entries)
        read(e);
}

}  // namespace dshow::sources
