// Pins of the platform's filters. A pin lives inside its filter and shares the filter's
// reference count. Connections are made and broken only while the filter is stopped;
// samples then flow on the streaming thread without a lock, which that rule makes safe.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "MediaTypes.h"
#include "dshow/DShow.h"

namespace dshow {

// The category of a pin (PIN_CATEGORY_CAPTURE, ...), asked by the capture graph builder.
struct IPinCategory : IUnknown {
    // S_OK with the category, S_FALSE when the pin has none.
    virtual HRESULT GetCategory(GUID* category) = 0;

protected:
    ~IPinCategory() = default;
};
extern const IID IID_IPinCategory;

using MediaTypeList = std::vector<MediaTypePtr>;

class BasePin : public IPin, public IMemInputPin, public IPinCategory {
public:
    BasePin(IBaseFilter* owner, const std::atomic<FILTER_STATE>& state, PIN_DIRECTION direction,
            std::u16string name, const GUID* category = nullptr);
    BasePin(const BasePin&) = delete;
    BasePin& operator=(const BasePin&) = delete;
    virtual ~BasePin();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return m_owner->AddRef(); }
    ULONG Release() override { return m_owner->Release(); }

    HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) override;
    HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pPin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;
    HRESULT QueryPinInfo(PIN_INFO* pInfo) override;
    HRESULT QueryDirection(PIN_DIRECTION* pPinDir) override;
    HRESULT QueryId(LPWSTR* Id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) override;
    HRESULT QueryInternalConnections(IPin** apPin, ULONG* nPin) override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

    HRESULT Receive(IMediaSample* pSample) override;
    HRESULT ReceiveCanBlock() override { return S_FALSE; }

    HRESULT GetCategory(GUID* category) override;

    const std::u16string& name() const { return m_name; }
    PIN_DIRECTION direction() const { return m_direction; }
    bool isConnected() const { return m_peer != nullptr; }
    // The connection's media type; empty when unconnected.
    const AM_MEDIA_TYPE& connectionType() const { return *m_type; }
    // Output pins: hands a sample to the connected input pin (streaming thread).
    HRESULT deliver(IMediaSample* sample);

protected:
    bool stopped() const { return m_state.load(std::memory_order_acquire) == State_Stopped; }
    // S_OK when the pin can carry mt.
    virtual HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) = 0;
    // The types the pin proposes, preferred first.
    virtual void proposedTypes(MediaTypeList& types) {}
    virtual HRESULT onReceive(IMediaSample* sample) { return E_UNEXPECTED; }
    virtual void onConnected() {}
    virtual void onDisconnected() {}

private:
    HRESULT tryConnect(IPin* receiver, const AM_MEDIA_TYPE& mt);
    void acceptConnection(IPin* peer, const AM_MEDIA_TYPE& mt);

    IBaseFilter* m_owner;
    const std::atomic<FILTER_STATE>& m_state;
    const PIN_DIRECTION m_direction;
    const std::u16string m_name;
    const GUID* m_category;
    // Changed only while stopped (see above).
    IPin* m_peer = nullptr;               // one reference
    IMemInputPin* m_peerInput = nullptr;  // output pins: the peer's sample entry, one reference
    MediaType m_type;
};

// An output pin that carries exactly what its filter's input carries, once that is connected.
class PassThroughOutput final : public BasePin {
public:
    PassThroughOutput(BasePin& input, IBaseFilter* owner, const std::atomic<FILTER_STATE>& state,
                      std::u16string name, const GUID* category = nullptr)
        : BasePin(owner, state, PINDIR_OUTPUT, std::move(name), category), m_input(input) {}

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE& mt) override;
    void proposedTypes(MediaTypeList& types) override;

private:
    BasePin& m_input;
};

// Copies a UTF-16 name into a fixed array, cut and terminated.
void copyName(WCHAR* dst, size_t capacity, const std::u16string& name);

}  // namespace dshow
