// An empty device list for builds without device sources; a real definition wins.
#include "dshow/CaptureSource.h"

__attribute__((weak)) std::vector<std::shared_ptr<CaptureSource>> enumerateCaptureSources() {
    return {};
}
