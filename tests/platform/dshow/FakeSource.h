// A capture source for tests: a known picture (top row marked white, every other row holding
// its row number from the top) delivered bottom-up on its own thread, with records of what
// the framework did with it. It fails as a camera does: a stream that ends by itself
// (EIO after damaged frames, ETIMEDOUT after a stall) or a device pulled out (ENODEV: the
// stream ends, controls and starts are refused until it is back), a start or a control
// refused with the device's reason.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "dshow/CaptureSource.h"

class FakeSource final : public CaptureSource {
public:
    static constexpr BYTE kTopRowMark = 0xFF;

    explicit FakeSource(std::string name = "Fake Camera",
                        std::vector<CaptureFormat> formats = {{64, 48, 333333},
                                                              {33, 20, 333333},
                                                              {160, 120, 666666}})
        : m_name(std::move(name)), m_formats(std::move(formats)), m_current(m_formats.front()) {
        m_controls = {{"Brightness", SourceControl::Kind::Slider, 0, 255, 1, 128, 128, {}},
                      {"Auto Focus", SourceControl::Kind::Check, 0, 1, 1, 0, 0, {}},
                      {"Mode", SourceControl::Kind::Choice, 0, 2, 1, 1, 1, {"Low", "Mid", "High"}}};
    }
    ~FakeSource() override { stop(); }

    std::string friendlyName() const override { return m_name; }
    std::vector<CaptureFormat> formats() const override { return m_formats; }
    CaptureFormat currentFormat() const override {
        std::lock_guard lock(m_lock);
        return m_current;
    }
    bool setFormat(const CaptureFormat& format) override {
        if (m_running)
            return false;
        for (const CaptureFormat& f : m_formats) {
            if (f.width == format.width && f.height == format.height) {
                std::lock_guard lock(m_lock);
                m_current = f;
                return true;
            }
        }
        return false;
    }
    HRESULT start(FrameCallback callback, EndCallback ended) override {
        if (m_unplugged)
            return captureError(ENODEV);
        if (refuseStart != S_OK)
            return refuseStart;
        if (m_running)
            return E_UNEXPECTED;
        m_running = true;
        m_stopRequested = false;
        m_endWith = S_OK;
        m_lost = false;
        ++starts;
        m_thread = std::thread([this, callback = std::move(callback), ended = std::move(ended)] {
            stream(callback, ended);
        });
        return S_OK;
    }
    void stop() override {
        if (!m_running)
            return;
        m_stopRequested = true;
        m_thread.join();
        m_running = false;
    }
    std::vector<SourceControl> controls() const override {
        std::lock_guard lock(m_lock);
        return m_controls;
    }
    HRESULT setControl(size_t index, int value) override {
        if (m_unplugged)
            return captureError(ENODEV);
        std::lock_guard lock(m_lock);
        if (index >= m_controls.size())
            return E_INVALIDARG;
        if (index == m_refusedControl)
            return m_controlRefusal;
        SourceControl& c = m_controls[index];
        c.value = value < c.minimum ? c.minimum : value > c.maximum ? c.maximum : value;
        return S_OK;
    }

    bool lost() const override { return m_lost; }

    // The device answers every setControl of index with reason (EBUSY, EIO, ...). Any thread.
    void refuseControl(size_t index, HRESULT reason) {
        std::lock_guard lock(m_lock);
        m_refusedControl = index;
        m_controlRefusal = reason;
    }
    // The stream ends by itself with reason: no frame follows, the end callback runs once on
    // the streaming thread and the source counts as lost. Any thread.
    void endStream(HRESULT reason) { m_endWith = reason; }
    // The device is pulled out (the stream ends with ENODEV) and later plugged back.
    void unplug() {
        m_unplugged = true;
        endStream(captureError(ENODEV));
    }
    void plugBack() { m_unplugged = false; }

    bool running() const { return m_running; }
    void lendBuffers(BufferLender lender) override {
        if (!m_running)
            m_lender = std::move(lender);
    }
    // The buffers the frames went out in, in order (with useLentBuffers).
    std::vector<BYTE*> framesSentIn() {
        std::lock_guard lock(m_lock);
        return m_sentIn;
    }

    bool useLentBuffers = false;  // render into the receiver's buffers when it lends them

    HRESULT refuseStart = S_OK;  // the reason start() gives, when set
    std::atomic<int> starts{0};
    std::atomic<int> framesDelivered{0};
    std::atomic<bool> inCallback{false};
    std::atomic<std::thread::id> streamThread{};

private:
    void stream(const FrameCallback& callback, const EndCallback& ended) {
        streamThread = std::this_thread::get_id();
        CaptureFormat f = currentFormat();
        LONG stride = (f.width * 3 + 3) & ~3;
        std::vector<BYTE> own(static_cast<size_t>(stride) * static_cast<size_t>(f.height));
        const LONG bytes = static_cast<LONG>(own.size());
        for (LONGLONG n = 0; !m_stopRequested; ++n) {
            if (const HRESULT reason = m_endWith; reason != S_OK) {
                m_lost = true;
                if (ended)
                    ended(reason);
                return;
            }
            BYTE* frame = useLentBuffers && m_lender ? m_lender(bytes) : nullptr;
            if (frame) {
                std::lock_guard lock(m_lock);
                m_sentIn.push_back(frame);
            } else {
                frame = own.data();
            }
            // Row r from the top is stored at (height - 1 - r) * stride: bottom-up.
            for (LONG r = 0; r < f.height; ++r) {
                BYTE value = r == 0 ? kTopRowMark : static_cast<BYTE>(r);
                std::fill_n(
                    frame + static_cast<size_t>(f.height - 1 - r) * static_cast<size_t>(stride),
                    static_cast<size_t>(f.width) * 3, value);
            }
            inCallback = true;
            callback(frame, bytes, n * f.frameInterval);
            inCallback = false;
            ++framesDelivered;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    const std::string m_name;
    const std::vector<CaptureFormat> m_formats;
    mutable std::mutex m_lock;
    CaptureFormat m_current;                // guarded by m_lock
    std::vector<SourceControl> m_controls;  // guarded by m_lock
    std::vector<BYTE*> m_sentIn;            // guarded by m_lock
    size_t m_refusedControl = SIZE_MAX;     // guarded by m_lock
    HRESULT m_controlRefusal = S_OK;        // guarded by m_lock
    std::atomic<HRESULT> m_endWith{S_OK};
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_unplugged{false};
    BufferLender m_lender;  // set only while stopped
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequested{false};
    std::thread m_thread;
};
