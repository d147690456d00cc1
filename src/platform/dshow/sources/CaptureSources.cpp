#include "CaptureSources.h"

#include <algorithm>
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

std::chrono::milliseconds simulatedUnplugAfter(const char* value) {
    if (!value || !*value)
        return {};
    char* end = nullptr;
    const double seconds = std::strtod(value, &end);
    if (*end != '\0' || !(seconds > 0) || seconds > 24 * 3600)
        return {};
    return std::chrono::milliseconds(std::lround(seconds * 1000));
}

std::string simulatedCameraName(int number) {
    std::string name = "Simulated Lens Camera";
    if (number > 1)
        name += " #" + std::to_string(number);
    return name;
}

namespace {

// "<device name> (/dev/videoN)" from the kernel's name of the node, which any user may read,
// or the node alone.
std::string nodeWithName(const std::string& path) {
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

}  // namespace dshow::sources

std::vector<std::shared_ptr<CaptureSource>> enumerateCaptureSources() {
    std::vector<std::shared_ptr<CaptureSource>> sources;
    std::vector<UnavailableCamera> refused;
    for (auto& camera : dshow::sources::V4L2Camera::openAll(
             dshow::sources::systemV4L2Device()->nodes(), dshow::sources::systemV4L2Device(),
             std::cerr, &refused))
        sources.push_back(std::move(camera));
    for (UnavailableCamera& camera : refused)
        camera.name = dshow::sources::nodeWithName(camera.name);
    {
        std::lock_guard lock(dshow::sources::unavailableLock);
        dshow::sources::unavailable = std::move(refused);
    }
    const std::optional<int> requested =
        dshow::sources::simulatedCameraRequest(std::getenv("TESSARO_SIM_CAMERAS"));
    const int simulated = requested.value_or(sources.empty() ? 1 : 0);
    const auto unplugAfter =
        dshow::sources::simulatedUnplugAfter(std::getenv("TESSARO_SIM_UNPLUG_AFTER"));
    for (int i = 1; i <= simulated; ++i)
        sources.push_back(std::make_shared<dshow::sources::SimulatedCamera>(
            dshow::sources::simulatedCameraName(i), unplugAfter));
    return sources;
}

std::vector<UnavailableCamera> unavailableCaptureSources() {
    std::lock_guard lock(dshow::sources::unavailableLock);
    return dshow::sources::unavailable;
}
