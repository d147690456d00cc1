// A frame callback for tests: counts calls, keeps the latest frame, can linger in a call.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "com/ComObject.h"
#include "dshow/DShow.h"

class TestCallback final : public com::ComObject<ISampleGrabberCB> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT SampleCB(double time, IMediaSample* sample) override;
    HRESULT BufferCB(double time, BYTE* buffer, LONG length) override;

    // The reference count without changing it.
    ULONG references() {
        AddRef();
        return Release();
    }
    std::vector<BYTE> lastFrame() {
        std::lock_guard lock(m_lock);
        return m_last;
    }
    // Waits up to a few seconds for count calls in all.
    bool waitForCalls(int count);
    // The samples SampleCB kept (keepSamples), released by the destructor or releaseKept.
    std::vector<IMediaSample*> keptSamples() {
        std::lock_guard lock(m_lock);
        return m_kept;
    }
    void releaseKept();

    bool keepSamples = false;                // SampleCB holds every sample it gets
    std::atomic<BYTE*> lastBuffer{nullptr};  // the pointer of the latest BufferCB

    std::chrono::milliseconds linger{0};
    // Runs on the streaming thread after the linger; set before the graph runs.
    std::function<void()> afterLinger;
    std::atomic<int> bufferCalls{0};
    std::atomic<int> sampleCalls{0};
    std::atomic<bool> inside{false};
    std::atomic<std::thread::id> thread{};

private:
    ~TestCallback() override { releaseKept(); }

    std::mutex m_lock;
    std::vector<BYTE> m_last;           // guarded by m_lock
    std::vector<IMediaSample*> m_kept;  // guarded by m_lock; one reference each
};
