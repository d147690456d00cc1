// Parts of the source listing that tests reach on their own.
#pragma once

#include <optional>
#include <string>

namespace capture {

constexpr int MaxSimulatedCameras = 16;

// The number of simulated cameras TESSARO_SIM_CAMERAS asks for: decimal digits only, 0 to
// MaxSimulatedCameras; anything else (or no variable) is no request.
std::optional<int> simulatedCameraRequest(const char* value);

// "Tessaro Simulated Lens Camera", then " #2", " #3", ... for the further ones (1-based).
std::string simulatedCameraName(int number);

}  // namespace capture
