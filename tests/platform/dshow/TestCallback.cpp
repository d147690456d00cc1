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
    return S_OK;
}

HRESULT TestCallback::BufferCB(double, BYTE* buffer, LONG length) {
    inside = true;
    thread = std::this_thread::get_id();
    {
        std::lock_guard lock(m_lock);
        m_last.assign(buffer, buffer + length);
    }
    if (linger.count())
        std::this_thread::sleep_for(linger);
    if (afterLinger)
        afterLinger();
    ++bufferCalls;
    inside = false;
    return S_OK;
}

bool TestCallback::waitForCalls(int count) {
    for (int i = 0; i < 500; ++i) {
        if (bufferCalls + sampleCalls >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}
