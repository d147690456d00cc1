// A video-input device behind the capture filter: the simulated lens camera or a V4L2
// camera. Both are peers behind this interface; the media framework layer wraps each one in
// a capture filter with a stream-configuration interface and property pages.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dshow/CaptureErrors.h"
#include "com/Com.h"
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
    // Disabled: shown greyed (the device ignores it now, e.g. manual focus under autofocus);
    // ReadOnly: shown but not editable; NoValue: the device did not give its value, so value
    // means nothing and the page shows none.
    enum Flag : unsigned { Disabled = 1, ReadOnly = 2, NoValue = 4 };
    unsigned flags = 0;
};

class CaptureSource {
public:
    // Frames are 24-bit RGB (blue, green, red bytes), bottom-up, rows padded to 4 bytes;
    // bytes is height x stride. Called on the source's own streaming thread.
    using FrameCallback =
        std::function<void(const BYTE* bits, LONG bytes, LONGLONG timestamp100ns)>;
    // Called at most once, on the streaming thread, when a stream ends by itself (device
    // gone, too many bad frames); no frame callback follows. stop() is still needed.
    using EndCallback = std::function<void(HRESULT reason)>;

    virtual ~CaptureSource() = default;
    virtual std::string friendlyName() const = 0;  // UTF-8; may be empty
    virtual std::vector<CaptureFormat> formats() const = 0;
    virtual CaptureFormat currentFormat() const = 0;
    // Only while stopped; false for a format the device does not offer.
    virtual bool setFormat(const CaptureFormat& format) = 0;
    // Starts streaming; ended may be empty. Fails with the reason for a refusal (a
    // captureError where the device gave one).
    virtual HRESULT start(FrameCallback frames, EndCallback ended) = 0;
    // Returns only after the last callback has returned; no callback runs afterwards.
    virtual void stop() = 0;
    virtual std::vector<SourceControl> controls() const = 0;
    // Sets control index to value (clamped to its range). Fails for an unknown index, or
    // with the reason the device refused it; the stored value stays on failure.
    virtual HRESULT setControl(size_t index, int value) = 0;
    // True once the device has gone away or stopped delivering; any thread.
    virtual bool lost() const { return false; }
    // S_OK while the device is there to be bound; for one listed earlier in the process that
    // has gone since, why it is not (captureError(ENODEV)), which binding its moniker fails
    // with. Any thread.
    virtual HRESULT presence() const { return S_OK; }

    // Lends the buffer of the next frame, so that a frame reaches its receiver without a copy:
    // at least bytes long and the receiver's until the frame callback given that same pointer
    // returns. Null when none is free; the source then uses a buffer of its own. Called on
    // the streaming thread.
    using BufferLender = std::function<BYTE*(LONG bytes)>;
    // The lender for the streams started from now on; empty for the source's own buffers. A
    // source that ignores it is still correct, only slower. Only while stopped.
    virtual void lendBuffers(BufferLender /*lender*/) {}
};

// The sources present, in a stable order: the V4L2 cameras found, or one simulated camera
// when there are none; TESSARO_SIM_CAMERAS=n asks for n simulated cameras in any case
// (after the V4L2 ones; n = 0 lists none). Each source keeps the place it had in the
// process's first listing that held it, so that a device number chosen from one listing
// names the same device in the next: a source that has gone since stays in its place, with
// its name, as one whose presence() fails; sources new to the process come after.
std::vector<std::shared_ptr<CaptureSource>> enumerateCaptureSources();

// A camera that exists but could not be opened while the sources were listed, so that it is
// missing from them: its name (the device node, with the device's own name when readable)
// and the errno of the refusal (EACCES, EBUSY, ...).
struct UnavailableCamera {
    std::string name;
    int error = 0;
};
// Those of the latest enumerateCaptureSources(). Any thread.
std::vector<UnavailableCamera> unavailableCaptureSources();
