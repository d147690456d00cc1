/*
 * Turns capture failure codes into operator messages: captureErrorText for a failed start or
 * stream, controlRefusalText for a refused control change. Both switch on the errno that
 * captureErrno takes from the HRESULT, falling back to strerror for any errno not listed; when
 * captureErrno yields 0, a fixed message is chosen from the HRESULT itself.
 */
#include "dshow/CaptureErrors.h"

#include <cerrno>
#include <cstring>

std::string captureErrorText(HRESULT hr) {
    switch (const int error = captureErrno(hr)) {
    // A format the device would not take comes back as an invalid argument.
    case 0:
        return hr == E_INVALIDARG           ? "the camera refused the format"
               : hr == CaptureDamagedFrames ? "the camera sent only damaged frames"
                                            : "capture failed";
    case EINVAL: return "the camera refused the format";
    // Its firmware failed a request: a listing, a format change, a buffer.
    case EIO: return "the camera did not answer (input/output error)";
    case EBUSY: return "camera busy: another program is using it";
    case ENOSPC: return "not enough USB bandwidth: use a lower size or rate, or another USB port";
    case ENODEV: return "camera disconnected";
    case ETIMEDOUT: return "the camera sent no picture for 2 seconds";
    case EACCES: return "permission denied";
    // Any other errno, such as ENOMEM, gets the C library's own text.
    default: return std::strerror(error);
    }
}

std::string controlRefusalText(HRESULT hr) {
    constexpr const char* Refused = "the camera did not accept the change";
    switch (const int error = captureErrno(hr)) {
    case 0: return Refused;
    case ENODEV: return "camera disconnected";
    // For these errnos the common phrase gets a reason appended.
    case EACCES: return std::string(Refused) + ": the control cannot be changed now";
    case ETIMEDOUT: return std::string(Refused) + ": it did not answer in time";
    default: return std::string(Refused) + " (" + std::strerror(error) + ")";
    }
}
