// Parts of the source listing that tests reach on their own.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace dshow::sources {

constexpr int MaxSimulatedCameras = 16;

// The number of simulated cameras TESSARO_SIM_CAMERAS asks for: decimal digits only, 0 to
// MaxSimulatedCameras; anything else (or no variable) is no request.
std::optional<int> simulatedCameraRequest(const char* value);

// How long after each start the simulated cameras act unplugged, from TESSARO_SIM_UNPLUG_AFTER:
// seconds, fractions allowed; 0 (never) for no variable, a value that is not a positive
// number, or more than a day.
std::chrono::milliseconds simulatedUnplugAfter(const char* value);

// "Simulated Lens Camera", then " #2", " #3", ... for the further ones (1-based).
std::string simulatedCameraName(int number);

}  // namespace dshow::sources
