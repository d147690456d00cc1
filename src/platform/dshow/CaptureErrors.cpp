#include "dshow/CaptureErrors.h"

#include <cerrno>
#include <cstring>

std::string captureErrorText(HRESULT hr) {
    switch (const int error = captureErrno(hr)) {
    case 0: return "capture failed";
    case EBUSY: return "camera busy: another program is using it";
    case ENOSPC: return "not enough USB bandwidth: use a lower size or rate, or another USB port";
    case ENODEV: return "camera disconnected";
    case ETIMEDOUT: return "the camera sent no picture for 2 seconds";
    case EACCES: return "permission denied";
    default: return std::strerror(error);
    }
}
