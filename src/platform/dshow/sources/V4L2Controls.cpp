#include "V4L2Controls.h"

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

#include "dshow/CaptureErrors.h"

namespace dshow::sources {

namespace {

// The classes the page shows. A class's standard controls lie in the first ids after its base;
// a driver's own controls of the class come after them.
constexpr unsigned ShownClasses[] = {V4L2_CTRL_CLASS_USER, V4L2_CTRL_CLASS_CAMERA};
constexpr unsigned StandardBase = 0x900;
constexpr unsigned StandardSpan = 0x100;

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

std::vector<v4l2_queryctrl> V4L2Controls::query() {
    std::vector<v4l2_queryctrl> found;
    for (const unsigned cls : ShownClasses) {
        const unsigned base = cls | StandardBase;
        // The standard controls each by its own id. A walk from control to control would ask
        // a failing control again for every step taken past it, and libv4l2 answers a failed
        // step with the next of its own controls, passing over the camera's between.
        for (unsigned id = base; id < base + StandardSpan; ++id) {
            v4l2_queryctrl query{};
            query.id = id;
            if (retryIoctl(m_device, m_fd, VIDIOC_QUERYCTRL, &query) == 0 && query.id == id)
                found.push_back(query);
        }
        // The driver's own controls after them, walked to the end of the class. A control
        // there that fails ends the walk: nothing tells how far past it the next one lies.
        for (unsigned from = base + StandardSpan - 1;;) {
            v4l2_queryctrl query{};
            query.id = from | V4L2_CTRL_FLAG_NEXT_CTRL;
            if (retryIoctl(m_device, m_fd, VIDIOC_QUERYCTRL, &query) < 0 || query.id <= from ||
                V4L2_CTRL_ID2CLASS(query.id) != cls)
                break;
            found.push_back(query);
            from = query.id;
        }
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
        c.flags = pageFlags(q.flags);
        read(e, false);
        m_entries.push_back(std::move(e));
    }
}

int V4L2Controls::pageValue(const Entry& entry, int deviceValue) const {
    if (entry.page.kind != SourceControl::Kind::Choice)
        return deviceValue;
    const auto it = std::ranges::find(entry.menuValues, deviceValue);
    return it == entry.menuValues.end() ? 0 : static_cast<int>(it - entry.menuValues.begin());
}

// A control that fails here is shown without a value from then on, rather than with one it
// may no longer have, and is not asked again.
void V4L2Controls::read(Entry& entry, bool flags) {
    if (entry.silent)
        return;
    if (flags) {
        v4l2_queryctrl query{};
        query.id = entry.id;
        if (retryIoctl(m_device, m_fd, VIDIOC_QUERYCTRL, &query) < 0) {
            entry.silent = true;
            entry.page.flags |= SourceControl::NoValue;
            return;
        }
        entry.page.flags = pageFlags(query.flags) | (entry.page.flags & SourceControl::NoValue);
    }
    v4l2_control value{};
    value.id = entry.id;
    if (retryIoctl(m_device, m_fd, VIDIOC_G_CTRL, &value) < 0) {
        entry.silent = true;
        entry.page.flags |= SourceControl::NoValue;
        return;
    }
    entry.page.value = pageValue(entry, value.value);
    entry.page.flags &= ~SourceControl::NoValue;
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
        read(other, true);
    e.page.flags &= ~SourceControl::NoValue;
    return S_OK;
}

void V4L2Controls::refresh() {
    std::lock_guard lock(m_lock);
    for (Entry& e : m_entries)
        read(e, true);
}

}  // namespace dshow::sources
