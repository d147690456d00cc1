// A camera that needs no hardware: it photographs a focus chart through a simulated lens
// whose focus position is a control, so that the focus measures peak at one position.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "FocusChart.h"
#include "LensBlur.h"
#include "StreamThread.h"
#include "dshow/CaptureSource.h"

namespace dshow::sources {

class SimulatedCamera final : public CaptureSource {
public:
    // Indices of the image-quality controls, in page order.
    enum Control : size_t { Focus, FocusSweep, Brightness, Contrast, Noise, ControlCount };
    static constexpr int BestFocus = 500;  // focus position at which the lens is sharp
    static constexpr LONGLONG FrameInterval = 333333;

    // unplugAfter, when positive, makes the camera behave as if unplugged that long after each
    // start of streaming: its frames stop and the stream ends as a lost V4L2 camera's does
    // (ENODEV). The next start streams again.
    explicit SimulatedCamera(std::string name, std::chrono::milliseconds unplugAfter = {});
    ~SimulatedCamera() override;  // stops streaming
    SimulatedCamera(const SimulatedCamera&) = delete;
    SimulatedCamera& operator=(const SimulatedCamera&) = delete;

    std::string friendlyName() const override;
    std::vector<CaptureFormat> formats() const override;
    CaptureFormat currentFormat() const override;
    bool setFormat(const CaptureFormat& format) override;
    HRESULT start(FrameCallback frames, EndCallback ended) override;
    void stop() override;  // not from within the frame callback
    bool lost() const override;
    std::vector<SourceControl> controls() const override;
    HRESULT setControl(size_t index, int value) override;
    void lendBuffers(BufferLender lender) override;

    // Renders one frame of the current format with the current controls into bits, as
    // streaming would deliver it; false, with nothing written, when bytes is less than
    // height x stride. Any thread.
    bool renderFrame(BYTE* bits, size_t bytes);

private:
    struct Settings {
        CaptureFormat format;
        std::array<int, ControlCount> values;
    };
    struct RenderState;

    Settings snapshot() const;
    void advanceSweep();
    void stream(const FrameCallback& callback, const EndCallback& ended,
                const BufferLender& lender);

    const std::string m_name;
    const std::chrono::milliseconds m_unplugAfter;
    std::atomic<bool> m_lost{false};

    mutable std::mutex m_lock;
    CaptureFormat m_format;                              // guarded by m_lock
    std::array<SourceControl, ControlCount> m_controls;  // guarded by m_lock
    int m_sweepStep = 4;                                 // guarded by m_lock

    // Serialises start, stop and format changes.
    std::mutex m_runLock;
    StreamThread m_stream{StreamThread::Wake::Condition};  // guarded by m_runLock
    BufferLender m_lender;                                 // guarded by m_runLock

    std::mutex m_renderLock;
    std::unique_ptr<RenderState> m_render;  // guarded by m_renderLock
};

}  // namespace dshow::sources
