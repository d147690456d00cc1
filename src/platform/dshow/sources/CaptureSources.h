// Parts of the source listing that tests reach on their own.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dshow/CaptureSource.h"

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

using Sources = std::vector<std::shared_ptr<CaptureSource>>;

// The sources present now, as enumerateCaptureSources() lists them before they are put in
// their places: the V4L2 cameras, then the simulated ones. The simulated camera that stands
// in for missing cameras stays once it has been listed. Unavailable cameras are kept for
// unavailableCaptureSources().
Sources presentSources();

// The places of the sources listed so far, so that a device number taken from one listing
// names the same device in every later one. Any thread.
class SourcePlaces {
public:
    // found, in the places of the listings before: a source found again takes its place
    // (a V4L2 camera by its card and port, whatever node it has now, and under the name it
    // was listed with), one that has gone is an absent source there, and the sources found
    // for the first time follow in their order.
    Sources place(Sources found);

private:
    struct Place {
        std::string identity;
        std::string name;
    };
    std::mutex m_lock;
    std::vector<Place> m_places;  // guarded by m_lock
};

// A listed device that has gone: its name and nothing else; its presence(), start and
// controls fail with ENODEV.
std::shared_ptr<CaptureSource> absentSource(std::string name);

}  // namespace dshow::sources
