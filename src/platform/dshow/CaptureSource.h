// A video-input device behind the capture filter: the simulated lens camera or a V4L2
// camera. Both are peers behind this interface; the media framework layer wraps each one in
// a capture filter with a stream-configuration interface and property pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/WinTypes.h"

struct CaptureFormat {
    LONG width = 0;
    LONG height = 0;
    LONGLONG frameInterval = 0;  // 100-ns units (333333 for 30 frames per second)
};

// One control of a source's image-quality page.
struct SourceControl {
    enum class Kind { Slider, Check, Choice };
    std::string name;  // UTF-8 label shown on the page
    Kind kind = Kind::Slider;
    int minimum = 0;
    int maximum = 0;
    int step = 1;
    int value = 0;
    int defaultValue = 0;
    std::vector<std::string> choices;  // Kind::Choice only
};

class CaptureSource {
public:
    // Frames are 24-bit RGB (blue, green, red bytes), bottom-up, rows padded to 4 bytes;
    // bytes is height x stride. Called on the source's own streaming thread.
    using FrameCallback = std::function<void(const BYTE* bits, LONG bytes, LONGLONG timestamp100ns)>;

    virtual ~CaptureSource() = default;
    virtual std::string friendlyName() const = 0;  // UTF-8; may be empty
    virtual std::vector<CaptureFormat> formats() const = 0;
    virtual CaptureFormat currentFormat() const = 0;
    // Only while stopped; false for a format the device does not offer.
    virtual bool setFormat(const CaptureFormat& format) = 0;
    // Starts streaming; false when the device cannot start.
    virtual bool start(FrameCallback callback) = 0;
    // Returns only after the last callback has returned; no callback runs afterwards.
    virtual void stop() = 0;
    virtual std::vector<SourceControl> controls() const = 0;
    // Sets control index to value (clamped to its range); false for an unknown index.
    virtual bool setControl(size_t index, int value) = 0;
};

// The sources present, in a stable order: the V4L2 cameras found, or one simulated camera
// when there are none; TESSARO_SIM_CAMERAS=n asks for n simulated cameras in any case
// (after the V4L2 ones; n = 0 lists none).
std::vector<std::shared_ptr<CaptureSource>> enumerateCaptureSources();
