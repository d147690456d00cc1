// The Smart Tee: splits one capture stream into a capture output and a preview output, so
// that a preview can be taken from a device that has only a capture pin.
#include "FilterBase.h"
#include "MediaClasses.h"

namespace dshow {
namespace {

class SmartTee;

class TeeInput final : public BasePin {
public:
    TeeInput(SmartTee& tee, IBaseFilter* owner, const std::atomic<FILTER_STATE>& state)
        : BasePin(owner, state, PINDIR_INPUT, u"Input"), m_tee(tee) {}

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT onReceive(IMediaSample* sample) override;

private:
    SmartTee& m_tee;
};

class SmartTee final : public BaseFilter<> {
public:
    SmartTee()
        : BaseFilter(CLSID_SmartTee),
          m_input(*this, self(), m_state),
          m_capture(m_input, self(), m_state, u"Capture", &PIN_CATEGORY_CAPTURE),
          m_preview(m_input, self(), m_state, u"Preview", &PIN_CATEGORY_PREVIEW) {}

    // Streaming thread: the same sample goes to both outputs that are connected.
    HRESULT receive(IMediaSample* sample) {
        if (m_state.load(std::memory_order_acquire) != State_Running)
            return VFW_E_WRONG_STATE;
        m_capture.deliver(sample);
        m_preview.deliver(sample);
        return S_OK;
    }

protected:
    std::vector<BasePin*> pins() override { return {&m_input, &m_capture, &m_preview}; }

private:
    TeeInput m_input;
    PassThroughOutput m_capture;
    PassThroughOutput m_preview;
};

HRESULT TeeInput::onReceive(IMediaSample* sample) {
    return m_tee.receive(sample);
}

}  // namespace

HRESULT createSmartTee(REFIID riid, void** ppv) {
    return com::createObject<SmartTee>(riid, ppv);
}

}  // namespace dshow
