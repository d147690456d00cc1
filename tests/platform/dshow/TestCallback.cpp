/*
 * Implements the test frame callback. SampleCB and BufferCB run on the streaming thread, copy each
 * frame under m_lock and bump atomic counters, and the test thread polls those counters through
 * waitForCalls.
 */
#include "TestCallback.h"

HRESULT TestCallback::QueryInterface(REFIID riid, void** ppv) {
    return queryOnly<ISampleGrabberCB>(riid, ppv, IID_ISampleGrabberCB);
}

HRESULT TestCallback::SampleCB(double, IMediaSample* sample) {
    ++sampleCalls;
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    std::lock_guard lock(m_lock);
    m_last.assign(data, data + sample->GetActualDataLength());
    if (keepSamples) {
        sample->AddRef();
        m_kept.push_back(sample);
    }
    return S_OK;
}

void TestCallback::releaseKept() {
    std::vector<IMediaSample*> kept;
    {
        std::lock_guard lock(m_lock);
        // The list is swapped out under the lock and released outside it, so no sample's Release
        // runs while m_lock is held.
        kept.swap(m_kept);
    }
    for (IMediaSample* sample : kept)
        sample->Release();
}

HRESULT TestCallback::BufferCB(double, BYTE* buffer, LONG length) {
    inside = true;
    thread = std::this_thread::get_id();
    lastBuffer = buffer;
    {
        std::lock_guard lock(m_lock);
        m_last.assign(buffer, buffer + length);
    }
    if (linger.count())
        std::this_thread::sleep_for(linger);
    if (afterLinger)
        afterLinger();
    // The count rises only after linger and afterLinger, so a waiter never sees a call counted
    // before it has finished its work.
    ++bufferCalls;
    inside = false;
    return S_OK;
}

bool TestCallback::waitForCalls(int count) {
    // Checks up to 500 times, 10 ms apart, giving about five seconds in all.
    for (int i = 0; i < 500; ++i) {
        if (bufferCalls + sampleCalls >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
