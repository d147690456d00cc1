// An empty device list for builds without the device sources library.
#include "dshow/CaptureSource.h"

std::vector<std::shared_ptr<CaptureSource>> enumerateCaptureSources() { return {}; }
std::vector<UnavailableCamera> unavailableCaptureSources() { return {}; }
