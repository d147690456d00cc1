// The Null Renderer: one input pin that accepts any type and discards every sample.
#include "FilterBase.h"
#include "MediaClasses.h"

namespace dshow {
namespace {

class NullInput final : public BasePin {
public:
    NullInput(IBaseFilter* owner, const std::atomic<FILTER_STATE>& state)
        : BasePin(owner, state, PINDIR_INPUT, u"In") {}

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT onReceive(IMediaSample*) override { return S_OK; }
};

class NullRenderer final : public BaseFilter<> {
public:
    NullRenderer() : BaseFilter(CLSID_NullRenderer), m_input(self(), m_state) {}

protected:
    std::vector<BasePin*> pins() override { return {&m_input}; }

private:
    NullInput m_input;
};

}  // namespace

HRESULT createNullRenderer(REFIID riid, void** ppv) {
    return com::createObject<NullRenderer>(riid, ppv);
}

}  // namespace dshow
