/*
 * Implements the pin base shared by the platform's filters, with subclasses supplying
 * checkMediaType, proposedTypes and the hooks. Connect runs on the output side: it tries types,
 * calls the peer's ReceiveConnection, and then records its own side of the link. Both sides record
 * the link through acceptConnection and release it through Disconnect. Samples enter an input pin
 * through Receive and onReceive, and leave an output pin through deliver into the peer's
 * IMemInputPin. MediaTypeEnum snapshots the proposed types for EnumMediaTypes, and
 * PassThroughOutput mirrors whatever its input pin is connected with.
 */
#include "Pins.h"

#include <algorithm>
#include <cstring>

#include "com/ComObject.h"

namespace dshow {

// Our own identifier for the pin category query.
const IID IID_IPinCategory = {
    0x62A2A38A, 0x9B3C, 0x4685, {0xB3, 0x9B, 0x80, 0x4F, 0xEB, 0x4C, 0xE3, 0xAC}};

namespace {

class MediaTypeEnum final : public com::ComObject<IEnumMediaTypes> {
public:
    MediaTypeEnum(std::vector<AM_MEDIA_TYPE> types, size_t position)
        : m_types(std::move(types)), m_position(position) {}

    // Takes the list's types over.
    static MediaTypeEnum* fromList(MediaTypeList& list) {
        std::vector<AM_MEDIA_TYPE> types;
        for (MediaTypePtr& mt : list) {
            types.push_back(*mt);  // contents move to the enumerator
            // Only the AM_MEDIA_TYPE block itself is freed; what its pointers refer to now belongs
            // to the vector's shallow copy, which the destructor frees.
            CoTaskMemFree(mt.release());
        }
        return new MediaTypeEnum(std::move(types), 0);
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IEnumMediaTypes>(riid, ppv, IID_IEnumMediaTypes);
    }
    HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override {
        // A null fetched is allowed only when exactly one type is asked for.
        if (!types || (!fetched && count != 1))
            return E_POINTER;
        ULONG n = 0;
        while (n < count && m_position < m_types.size()) {
            types[n] = createMediaTypeCopy(m_types[m_position]);
            // On a failed copy the loop stops early. For example, with 3 types at position 1,
            // Next(5) hands out 2, sets fetched to 2 and returns S_FALSE.
            if (!types[n])
                break;
            ++m_position;
            ++n;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        size_t left = m_types.size() - m_position;
        // Skipping past the end clamps. For example, with 3 types at position 2, Skip(4) moves to
        // 3 and returns S_FALSE.
        m_position += std::min<size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        m_position = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumMediaTypes** clone) override {
        if (!clone)
            return E_POINTER;
        std::vector<AM_MEDIA_TYPE> copies(m_types.size());
        for (size_t i = 0; i < m_types.size(); ++i)
            copyMediaType(&copies[i], m_types[i]);
        *clone = new MediaTypeEnum(std::move(copies), m_position);
        return S_OK;
    }

private:
    ~MediaTypeEnum() override {
        for (AM_MEDIA_TYPE& mt : m_types)
            freeMediaTypeContents(mt);
    }

    std::vector<AM_MEDIA_TYPE> m_types;
    size_t m_position;
};

}  // namespace

void copyName(WCHAR* dst, size_t capacity, const std::u16string& name) {
    // capacity must be at least 1. For example, "Input" with capacity 4 becomes "Inp" plus the
    // terminator.
    size_t n = std::min(name.size(), capacity - 1);
    std::copy_n(name.data(), n, dst);
    dst[n] = 0;
}

BasePin::BasePin(IBaseFilter* owner, const std::atomic<FILTER_STATE>& state,
                 PIN_DIRECTION direction, std::u16string name, const GUID* category)
    : m_owner(owner),
      m_state(state),
      m_direction(direction),
      m_name(std::move(name)),
      m_category(category) {}

BasePin::~BasePin() {
    // A connected pin keeps its filter alive, so only an unconnected pin dies.
    if (m_peerInput)
        m_peerInput->Release();
    if (m_peer)
        m_peer->Release();
}

HRESULT BasePin::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Every interface is this same object, and AddRef goes to the owner filter; IMemInputPin is
    // handed out only by input pins.
    if (riid == IID_IUnknown || riid == IID_IPin)
        *ppv = static_cast<IPin*>(this);
    else if (riid == IID_IMemInputPin && m_direction == PINDIR_INPUT)
        *ppv = static_cast<IMemInputPin*>(this);
    else if (riid == IID_IPinCategory)
        *ppv = static_cast<IPinCategory*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

HRESULT BasePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* pmt) {
    if (!receiver)
        return E_POINTER;
    if (m_direction != PINDIR_OUTPUT)
        return E_UNEXPECTED;
    if (m_peer)
        return VFW_E_ALREADY_CONNECTED;
    if (!stopped())
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION direction;
    if (FAILED(receiver->QueryDirection(&direction)) || direction != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;

    // A complete type is tried as given; a partial one filters the pin's own proposals.
    if (pmt && pmt->majortype != GUID_NULL && pmt->subtype != GUID_NULL && pmt->pbFormat)
        return tryConnect(receiver, *pmt) == S_OK ? S_OK : VFW_E_NO_ACCEPTABLE_TYPES;
    // Proposals are tried in preference order and the first the receiver accepts wins. A pin with
    // no proposals always ends with VFW_E_NO_ACCEPTABLE_TYPES.
    MediaTypeList types;
    proposedTypes(types);
    for (const MediaTypePtr& mt : types) {
        if (pmt && !matchesPartialType(*pmt, *mt))
            continue;
        if (tryConnect(receiver, *mt) == S_OK)
            return S_OK;
    }
    return VFW_E_NO_ACCEPTABLE_TYPES;
}

// The receiver records its side in ReceiveConnection before this side is recorded. Any refusal
// becomes S_FALSE so that Connect moves on to the next type.
HRESULT BasePin::tryConnect(IPin* receiver, const AM_MEDIA_TYPE& mt) {
    if (checkMediaType(mt) != S_OK)
        return S_FALSE;
    if (receiver->ReceiveConnection(this, &mt) != S_OK)
        return S_FALSE;
    acceptConnection(receiver, mt);
    IMemInputPin* input = nullptr;
    // The peer's IMemInputPin reference is kept for deliver and released in Disconnect or the
    // destructor.
    if (SUCCEEDED(receiver->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))))
        m_peerInput = input;
    onConnected();
    return S_OK;
}

void BasePin::acceptConnection(IPin* peer, const AM_MEDIA_TYPE& mt) {
    // This reference on the peer is the one Disconnect and the destructor drop.
    peer->AddRef();
    m_peer = peer;
    m_type.assign(mt);
}

// Input side: only this pin's half is recorded here. The connector records its own half after S_OK
// comes back.
HRESULT BasePin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* pmt) {
    if (!connector || !pmt)
        return E_POINTER;
    if (m_direction != PINDIR_INPUT)
        return E_UNEXPECTED;
    if (m_peer)
        return VFW_E_ALREADY_CONNECTED;
    if (!stopped())
        return VFW_E_NOT_STOPPED;
    if (checkMediaType(*pmt) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    acceptConnection(connector, *pmt);
    onConnected();
    return S_OK;
}

HRESULT BasePin::Disconnect() {
    if (!stopped())
        return VFW_E_NOT_STOPPED;
    if (!m_peer)
        return S_FALSE;
    if (m_peerInput) {
        m_peerInput->Release();
        m_peerInput = nullptr;
    }
    // Only this side is cleared; the peer pin has to be disconnected on its own. The peer
    // reference is dropped last, after onDisconnected has run.
    IPin* peer = m_peer;
    m_peer = nullptr;
    m_type.reset();
    onDisconnected();
    peer->Release();
    return S_OK;
}

HRESULT BasePin::ConnectedTo(IPin** pin) {
    if (!pin)
        return E_POINTER;
    *pin = m_peer;
    if (!m_peer)
        return VFW_E_NOT_CONNECTED;
    m_peer->AddRef();
    return S_OK;
}

HRESULT BasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    if (!m_peer) {
        *pmt = AM_MEDIA_TYPE{};
        return VFW_E_NOT_CONNECTED;
    }
    return copyMediaType(pmt, *m_type);
}

HRESULT BasePin::QueryPinInfo(PIN_INFO* info) {
    if (!info)
        return E_POINTER;
    info->pFilter = m_owner;
    // The caller receives a reference on the owner filter and must release it.
    m_owner->AddRef();
    info->dir = m_direction;
    copyName(info->achName, MAX_PIN_NAME, m_name);
    return S_OK;
}

HRESULT BasePin::QueryDirection(PIN_DIRECTION* direction) {
    if (!direction)
        return E_POINTER;
    *direction = m_direction;
    return S_OK;
}

HRESULT BasePin::QueryId(LPWSTR* id) {
    if (!id)
        return E_POINTER;
    *id = static_cast<LPWSTR>(CoTaskMemAlloc((m_name.size() + 1) * sizeof(WCHAR)));
    if (!*id)
        return E_OUTOFMEMORY;
    copyName(*id, m_name.size() + 1, m_name);
    return S_OK;
}

HRESULT BasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    return checkMediaType(*pmt) == S_OK ? S_OK : S_FALSE;
}

HRESULT BasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    MediaTypeList types;
    proposedTypes(types);
    *ppEnum = MediaTypeEnum::fromList(types);
    return S_OK;
}

HRESULT BasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL;
}

HRESULT BasePin::Receive(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    return onReceive(sample);
}

HRESULT BasePin::GetCategory(GUID* category) {
    if (!category)
        return E_POINTER;
    *category = m_category ? *m_category : GUID_NULL;
    return m_category ? S_OK : S_FALSE;
}

HRESULT BasePin::deliver(IMediaSample* sample) {
    // Input pins never set m_peerInput, so deliver on them returns VFW_E_NOT_CONNECTED.
    return m_peerInput ? m_peerInput->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT PassThroughOutput::checkMediaType(const AM_MEDIA_TYPE& mt) {
    if (!m_input.isConnected())
        return VFW_E_NOT_CONNECTED;
    const AM_MEDIA_TYPE& in = m_input.connectionType();
    // Only the three type GUIDs are compared; the format block may differ.
    bool same =
        mt.majortype == in.majortype && mt.subtype == in.subtype && mt.formattype == in.formattype;
    return same ? S_OK : S_FALSE;
}

void PassThroughOutput::proposedTypes(MediaTypeList& types) {
    // At most one proposal, the input's connection type. While the input is unconnected there is
    // none, so Connect fails.
    if (m_input.isConnected())
        types.emplace_back(createMediaTypeCopy(m_input.connectionType()));
}

}  // namespace dshow
