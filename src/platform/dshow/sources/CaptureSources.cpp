/*
 * Builds the listing of capture sources. presentSources opens the V4L2 cameras, records the ones
 * that refused to open, and adds simulated cameras as the environment asks. SourcePlaces::place
 * then puts each source back in the slot it held in earlier listings and fills slots whose device
 * has gone with sources that fail with ENODEV. enumerateCaptureSources keeps one SourcePlaces for
 * the whole process. The refused list is shared under unavailableLock and is replaced by each
 * listing.
 */
#include "CaptureSources.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <system_error>

#include "SimulatedCamera.h"
#include "V4L2Camera.h"

namespace dshow::sources {

// Accepts decimal digits only, so a null or empty value, a sign or any other character gives
// nullopt. The bound is checked after each digit, so n cannot overflow: "3" gives 3, "0" gives 0,
// and anything past MaxSimulatedCameras gives nullopt.
std::optional<int> simulatedCameraRequest(const char* value) {
    if (!value || !*value)
        return std::nullopt;
    int n = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9')
            return std::nullopt;
        n = n * 10 + (*p - '0');
        if (n > MaxSimulatedCameras)
            return std::nullopt;
    }
    return n;
}

// Zero means never unplug. It is returned for null, empty or trailing text, for zero, negative or
// NaN (the !(seconds > 0) test), and for more than a day; "1.5" gives 1500 ms.
std::chrono::milliseconds simulatedUnplugAfter(const char* value) {
    if (!value || !*value)
        return {};
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    if (*end != '\0' || !(seconds > 0) || seconds > 24 * 3600)
        return {};
    return std::chrono::milliseconds(std::lround(seconds * 1000));
}

// Camera 1 keeps the plain name and camera 2 becomes "... #2", so the single-camera case has no
// number.
std::string simulatedCameraName(int number) {
    std::string name = "Simulated Lens Camera";
    if (number > 1)
        name += " #" + std::to_string(number);
    return name;
}

namespace {

// Holds the slot and name of a device that has gone. Every device call fails with
// captureError(ENODEV), and lost() is true.
class AbsentSource final : public CaptureSource {
public:
    explicit AbsentSource(std::string name) : m_name(std::move(name)) {}
    std::string friendlyName() const override { return m_name; }
    std::vector<CaptureFormat> formats() const override { return {}; }
    CaptureFormat currentFormat() const override { return {}; }
    bool setFormat(const CaptureFormat&) override { return false; }
    HRESULT start(FrameCallback, EndCallback) override { return captureError(ENODEV); }
    void stop() override {}
    std::vector<SourceControl> controls() const override { return {}; }
    HRESULT setControl(size_t, int) override { return captureError(ENODEV); }
    bool lost() const override { return true; }
    HRESULT presence() const override { return captureError(ENODEV); }

private:
    const std::string m_name;
};

// A V4L2 camera by its card and port; any other source by its name.
std::string identityOf(const CaptureSource& source) {
    // The prefixes keep a V4L2 identity from ever equalling a source's name.
    if (const auto* camera = dynamic_cast<const V4L2Camera*>(&source))
        return "v4l2\n" + camera->identity();
    return "source\n" + source.friendlyName();
}

// "<device name> (/dev/videoN)" from the kernel's name of the node, which any user may read,
// or the node alone.
std::string nodeWithName(const std::string& path) {
    // Only the node's file name is used to find its sysfs entry, and only the first line is read.
    const std::string node = std::filesystem::path(path).filename().string();
    std::ifstream file("/sys/class/video4linux/" + node + "/name");
    std::string name;
    if (!file || !std::getline(file, name) || name.empty())
        return path;
    return name + " (" + path + ")";
}

std::mutex unavailableLock;
std::vector<UnavailableCamera> unavailable;  // guarded by unavailableLock

}  // namespace

std::shared_ptr<CaptureSource> absentSource(std::string name) {
    return std::make_shared<AbsentSource>(std::move(name));
}

Sources SourcePlaces::place(Sources found) {
    std::lock_guard lock(m_lock);
    Sources placed(m_places.size());
    for (std::shared_ptr<CaptureSource>& source : found) {
        if (!source)
            continue;
        const std::string identity = identityOf(*source);
        size_t i = 0;
        // A source takes the first slot that has its identity and is not yet filled, so sources
        // with equal identities take successive slots. Places [A, B] and found [B, C] give [absent
        // A, B, C].
        while (i < m_places.size() && (placed[i] || m_places[i].identity != identity))
            ++i;
        // A new identity records the name it has when it is first seen, which later listings
        // reuse.
        if (i == m_places.size()) {
            m_places.push_back({identity, source->friendlyName()});
            placed.emplace_back();
        } else if (auto* camera = dynamic_cast<V4L2Camera*>(source.get())) {
            // Names told apart by port in that listing stay so, whoever is present now.
            camera->setFriendlyName(m_places[i].name);
        }
        placed[i] = std::move(source);
    }
    for (size_t i = 0; i < placed.size(); ++i)
        if (!placed[i])
            placed[i] = absentSource(m_places[i].name);
    return placed;
}

Sources presentSources() {
    Sources sources;
    std::vector<UnavailableCamera> refused;
    for (auto& camera :
         V4L2Camera::openAll(systemV4L2Device()->nodes(), systemV4L2Device(), std::cerr, &refused))
        sources.push_back(std::move(camera));
    for (UnavailableCamera& camera : refused)
        camera.name = nodeWithName(camera.name);
    {
        std::lock_guard lock(unavailableLock);
        // Each listing replaces the previous refused list as a whole.
        unavailable = std::move(refused);
    }
    // The simulated camera that stands in for missing ones stays listed once it has been:
    // it cannot go away.
    static std::atomic<bool> standingIn{false};
    const std::optional<int> requested = simulatedCameraRequest(std::getenv("TESSARO_SIM_CAMERAS"));
    // The flag is set only when nothing was requested and no V4L2 camera opened. Later listings
    // without a request then keep one simulated camera even once real cameras appear, while an
    // explicit count overrides it.
    if (!requested && sources.empty())
        standingIn = true;
    const int simulated = requested.value_or(standingIn ? 1 : 0);
    const auto unplugAfter = simulatedUnplugAfter(std::getenv("TESSARO_SIM_UNPLUG_AFTER"));
    for (int i = 1; i <= simulated; ++i)
        sources.push_back(std::make_shared<SimulatedCamera>(simulatedCameraName(i), unplugAfter));
    return sources;
}

}  // namespace dshow::sources

std::vector<std::shared_ptr<CaptureSource>> enumerateCaptureSources() {
    static dshow::sources::SourcePlaces places;
    return places.place(dshow::sources::presentSources());
}

std::vector<UnavailableCamera> unavailableCaptureSources() {
    std::lock_guard lock(dshow::sources::unavailableLock);
    return dshow::sources::unavailable;
}
