// The controls of a V4L2 device as an image-quality page shows them: every user-class and
// camera-class control of a kind the page can show, menus reduced to the entries the device
// names, and the flags that say whether a control can be changed now. A control that fails to
// answer is asked once per listing: a camera may take seconds to fail each time.
#pragma once

#include <mutex>
#include <vector>

#include "V4L2Device.h"

struct v4l2_queryctrl;
#include "dshow/CaptureSource.h"

namespace dshow::sources {

class V4L2Controls {
public:
    // Reads the device's controls; the device must outlive this object.
    V4L2Controls(V4L2Device& device, int fd);

    std::vector<SourceControl> snapshot() const;
    // Sets control index (a choice index for menus) and reads every control again, since
    // one control changes others' flags and values (autofocus makes manual focus inactive).
    // A refusal keeps the stored values and carries the device's errno.
    HRESULT set(size_t index, int value);
    // Reads every value and flag again.
    void refresh();

private:
    struct Entry {
        unsigned id = 0;
        std::vector<int> menuValues;  // the device value behind each choice
        SourceControl page;
        bool silent = false;  // failed to answer since it was listed: not asked again
    };

    std::vector<v4l2_queryctrl> query();  // every control the device answers for
    void load();
    void read(Entry& entry, bool flags);  // caller holds m_lock
    int pageValue(const Entry& entry, int deviceValue) const;

    V4L2Device& m_device;
    const int m_fd;
    // Serialises the control ioctls and guards m_entries. The streaming thread never takes it.
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;  // guarded by m_lock
};

}  // namespace dshow::sources
