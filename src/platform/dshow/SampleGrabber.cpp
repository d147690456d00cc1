// The Sample Grabber: an in-place filter whose input accepts only the type set with
// SetMediaType, hands every sample to the registered callback on the streaming thread,
// keeps the latest one on request (by reference: the copy is made only when it is asked
// for), and passes samples on to its output.
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "FilterBase.h"
#include "MediaClasses.h"

namespace dshow {
namespace {

class SampleGrabber;

class GrabberInput final : public BasePin {
public:
    GrabberInput(SampleGrabber& grabber, IBaseFilter* owner, const std::atomic<FILTER_STATE>& state)
        : BasePin(owner, state, PINDIR_INPUT, u"Input"), m_grabber(grabber) {}

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override;
    HRESULT onReceive(IMediaSample* sample) override;

private:
    SampleGrabber& m_grabber;
};

class SampleGrabber final : public BaseFilter<ISampleGrabber> {
public:
    SampleGrabber()
        : BaseFilter(CLSID_SampleGrabber),
          m_input(*this, self(), m_state),
          m_output(m_input, self(), m_state, u"Output") {}

    HRESULT SetOneShot(BOOL oneShot) override {
        std::lock_guard lock(m_lock);
        m_oneShot = oneShot != FALSE;
        return S_OK;
    }
    HRESULT SetMediaType(const AM_MEDIA_TYPE* pType) override {
        if (!pType)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        return m_accepted.assign(*pType);
    }
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* pType) override {
        if (!pType)
            return E_POINTER;
        if (!m_input.isConnected())
            return VFW_E_NOT_CONNECTED;
        return copyMediaType(pType, m_input.connectionType());
    }
    HRESULT SetBufferSamples(BOOL bufferThem) override {
        std::lock_guard lock(m_lock);
        m_bufferSamples = bufferThem != FALSE;
        return S_OK;
    }
    HRESULT GetCurrentBuffer(LONG* pBufferSize, LONG* pBuffer) override {
        if (!pBufferSize)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        if (!m_bufferSamples)
            return E_INVALIDARG;
        if (!m_input.isConnected())
            return VFW_E_NOT_CONNECTED;
        if (!m_latest)
            return VFW_E_WRONG_STATE;
        const LONG size = m_latest->GetActualDataLength();
        if (!pBuffer) {
            *pBufferSize = size;
            return S_OK;
        }
        if (*pBufferSize < size)
            return E_OUTOFMEMORY;
        BYTE* data = nullptr;
        if (FAILED(m_latest->GetPointer(&data)) || (!data && size > 0))
            return E_UNEXPECTED;
        if (size > 0)
            std::memcpy(pBuffer, data, static_cast<size_t>(size));
        *pBufferSize = size;
        return S_OK;
    }
    HRESULT GetCurrentSample(IMediaSample** ppSample) override {
        if (ppSample)
            *ppSample = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetCallback(ISampleGrabberCB* pCallback, LONG which) override {
        if (which != 0 && which != 1)
            return E_INVALIDARG;
        if (pCallback)
            pCallback->AddRef();
        ISampleGrabberCB* old;
        {
            std::lock_guard lock(m_lock);
            old = m_callback;
            m_callback = pCallback;
            m_whichMethod = which;
        }
        if (old)
            old->Release();
        return S_OK;
    }

    HRESULT accepts(const AM_MEDIA_TYPE& mt) {
        std::lock_guard lock(m_lock);
        return matchesPartialType(*m_accepted, mt) ? S_OK : S_FALSE;
    }

    // Streaming thread.
    HRESULT receive(IMediaSample* sample) {
        if (m_state.load(std::memory_order_acquire) != State_Running)
            return VFW_E_WRONG_STATE;
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        LONG length = sample->GetActualDataLength();
        REFERENCE_TIME start = 0, end = 0;
        sample->GetTime(&start, &end);

        ISampleGrabberCB* callback = nullptr;
        LONG which = 0;
        com::ComPtr<IMediaSample> replaced;  // released after the lock
        {
            std::lock_guard lock(m_lock);
            if (m_oneShot && m_shotTaken)
                return S_FALSE;
            m_shotTaken = true;
            if (m_bufferSamples) {
                // The sender writes a sample again only once nobody holds it.
                replaced = std::move(m_latest);
                m_latest = com::ComPtr<IMediaSample>::share(sample);
            }
            callback = m_callback;
            which = m_whichMethod;
            if (callback)
                callback->AddRef();
        }
        // Called without the lock, so that the callback may use the grabber.
        if (callback) {
            double time = static_cast<double>(start) / 10000000.0;
            if (which == 1)
                callback->BufferCB(time, data, length);
            else
                callback->SampleCB(time, sample);
            callback->Release();
        }
        if (m_output.isConnected())
            m_output.deliver(sample);
        return S_OK;
    }

protected:
    std::vector<BasePin*> pins() override { return {&m_input, &m_output}; }
    HRESULT queryExtra(REFIID riid, void** ppv) override {
        if (riid == IID_ISampleGrabber)
            return handOut<ISampleGrabber>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT onRun() override {
        std::lock_guard lock(m_lock);
        m_shotTaken = false;  // a one-shot grabber takes one sample per run
        return S_OK;
    }

private:
    ~SampleGrabber() override {
        if (m_callback)
            m_callback->Release();
    }

    GrabberInput m_input;
    PassThroughOutput m_output;
    std::mutex m_lock;
    MediaType m_accepted;                    // guarded by m_lock
    ISampleGrabberCB* m_callback = nullptr;  // guarded by m_lock; one reference
    LONG m_whichMethod = 0;                  // guarded by m_lock
    bool m_bufferSamples = false;            // guarded by m_lock
    bool m_oneShot = false;                  // guarded by m_lock
    bool m_shotTaken = false;                // guarded by m_lock
    com::ComPtr<IMediaSample> m_latest;      // guarded by m_lock; null until one is buffered
};

HRESULT GrabberInput::checkMediaType(const AM_MEDIA_TYPE& mt) {
    return m_grabber.accepts(mt);
}
HRESULT GrabberInput::onReceive(IMediaSample* sample) {
    return m_grabber.receive(sample);
}

}  // namespace

HRESULT createSampleGrabber(REFIID riid, void** ppv) {
    return com::createObject<SampleGrabber>(riid, ppv);
}

}  // namespace dshow
