// What an operator reads for a capture device's failure.
#include <gtest/gtest.h>

#include <cerrno>

#include "dshow/CaptureErrors.h"

TEST(CaptureErrors, TextsSayWhatHappenedToTheCamera) {
    struct Case {
        HRESULT hr;
        const char* text;
    } cases[] = {
        {E_INVALIDARG, "the camera refused the format"},  // S_FMT did not give the size asked
        {captureError(EINVAL), "the camera refused the format"},
        {CaptureDamagedFrames, "the camera sent only damaged frames"},  // a run of unusable frames
        // A request the camera's firmware failed: no frame was seen.
        {captureError(EIO), "the camera did not answer (input/output error)"},
        {captureError(ENODEV), "camera disconnected"},
        {E_FAIL, "capture failed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureErrorText(c.hr), c.text) << std::hex << c.hr;
}
