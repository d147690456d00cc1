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

namespace capture {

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

// /dev/videoN nodes by N, so that the order does not depend on the directory's.
std::vector<std::string> videoNodes() {
    std::vector<std::pair<int, std::string>> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view Prefix = "video";
        if (!name.starts_with(Prefix) || name.size() == Prefix.size())
            continue;
        const std::string digits = name.substr(Prefix.size());
        if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }) ||
            digits.size() > 6)
            continue;
        nodes.emplace_back(std::stoi(digits), entry.path().string());
    }
    std::ranges::sort(nodes);
    std::vector<std::string> paths;
    for (auto& node : nodes)
        paths.push_back(std::move(node.second));
    return paths;
}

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

}  // namespace capture

std::vector<std::shared_ptr<CaptureSource>> enumerateCaptureSources() {
    std::vector<std::shared_ptr<CaptureSource>> sources;
    std::vector<UnavailableCamera> refused;
    for (auto& camera :
         V4L2Camera::openAll(capture::videoNodes(), systemV4L2Device(), std::cerr, &refused))
        sources.push_back(std::move(camera));
    for (UnavailableCamera& camera : refused)
        camera.name = capture::nodeWithName(camera.name);
    {
        std::lock_guard lock(capture::unavailableLock);
        capture::unavailable = std::move(refused);
    }
    const std::optional<int> requested =
        capture::simulatedCameraRequest(std::getenv("TESSARO_SIM_CAMERAS"));
    const int simulated = requested.value_or(sources.empty() ? 1 : 0);
    const auto unplugAfter = capture::simulatedUnplugAfter(std::getenv("TESSARO_SIM_UNPLUG_AFTER"));
    for (int i = 1; i <= simulated; ++i)
        sources.push_back(
            std::make_shared<SimulatedCamera>(capture::simulatedCameraName(i), unplugAfter));
    return sources;
}

std::vector<UnavailableCamera> unavailableCaptureSources() {
    std::lock_guard lock(capture::unavailableLock);
    return capture::unavailable;
}
