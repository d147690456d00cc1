// The capture graph builder: finds pins by category and media type, finds interfaces on a
// filter's pins, and renders a capture device's stream into a sink, inserting a Smart Tee
// when a preview is asked of a device that only has a capture pin.
#include "MediaClasses.h"
#include "Pins.h"
#include "com/ComObject.h"

namespace dshow {
namespace {

using com::ComPtr;

// A null category matches every pin; otherwise the pin must expose IPinCategory and report exactly
// that category, so a pin without IPinCategory never matches a category that is asked for.
bool pinHasCategory(IPin* pin, const GUID* category) {
    if (!category)
        return true;
    ComPtr<IPinCategory> query;
    if (FAILED(pin->QueryInterface(IID_IPinCategory, query.putVoid())))
        return false;
    GUID have;
    return query->GetCategory(&have) == S_OK && have == *category;
}

// A null type matches every pin; a connected pin is judged only by its connection type, and an
// unconnected one matches when any type it enumerates has that major type.
bool pinOffersMajorType(IPin* pin, const GUID* type) {
    if (!type)
        return true;
    AM_MEDIA_TYPE current{};
    // ConnectionMediaType fills a caller-owned struct, so only its contents are freed here,
    // whereas each enumerated type below is a whole allocation and is deleted.
    if (pin->ConnectionMediaType(&current) == S_OK) {
        bool same = current.majortype == *type;
        freeMediaTypeContents(current);
        return same;
    }
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.put())) || !types)
        return false;
    AM_MEDIA_TYPE* mt = nullptr;
    bool found = false;
    // Stops at the first match; each enumerated type is released before the next one is fetched.
    while (!found && types->Next(1, &mt, nullptr) == S_OK) {
        found = mt->majortype == *type;
        deleteMediaTypeInternal(mt);
    }
    return found;
}

// S_OK from ConnectedTo means the pin has a peer; the peer's reference is only held until the
// ComPtr goes out of scope.
bool pinIsConnected(IPin* pin) {
    ComPtr<IPin> peer;
    return pin->ConnectedTo(peer.put()) == S_OK;
}

// The num-th pin of filter (from 0) with the direction, category and major type given.
HRESULT findPinOn(IBaseFilter* filter, PIN_DIRECTION direction, const GUID* category,
                  const GUID* type, bool unconnectedOnly, int num, IPin** ppPin) {
    *ppPin = nullptr;
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.put())) || !pins)
        return E_FAIL;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.put(), nullptr) == S_OK) {
        PIN_DIRECTION d;
        if (FAILED(pin->QueryDirection(&d)) || d != direction)
            continue;
        if (!pinHasCategory(pin.get(), category) || !pinOffersMajorType(pin.get(), type))
            continue;
        if (unconnectedOnly && pinIsConnected(pin.get()))
            continue;
        // num counts only pins that passed every test above: with num = 1 the first match sees 1
        // == 0 fail and leaves num at 0, and the second match is returned.
        if (num-- == 0) {
            *ppPin = pin.detach();
            return S_OK;
        }
    }
    // Also returned when fewer than num + 1 pins match, which is what ends the callers' loops over
    // n.
    return E_FAIL;
}

class CaptureGraphBuilder final : public com::ComObject<ICaptureGraphBuilder2> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<ICaptureGraphBuilder2>(riid, ppv, IID_ICaptureGraphBuilder2);
    }

    // The graph can be set only once; a second call fails even with the same graph, and
    // RenderStream creates a graph itself when none has been set.
    HRESULT SetFiltergraph(IGraphBuilder* pfg) override {
        if (!pfg)
            return E_POINTER;
        if (m_graph)
            return E_UNEXPECTED;
        m_graph = ComPtr<IGraphBuilder>::share(pfg);
        return S_OK;
    }
    HRESULT GetFiltergraph(IGraphBuilder** ppfg) override {
        if (!ppfg)
            return E_POINTER;
        *ppfg = ComPtr<IGraphBuilder>(m_graph).detach();
        // The out pointer has already been written, so with no graph the caller gets null together
        // with E_UNEXPECTED.
        return m_graph ? S_OK : E_UNEXPECTED;
    }

    HRESULT FindInterface(const GUID* pCategory, const GUID* pType, IBaseFilter* pf, REFIID riid,
                          void** ppint) override {
        if (!pf || !ppint)
            return E_POINTER;
        *ppint = nullptr;
        // With no category the filter itself is asked first; after that, output pins and then
        // input pins matching category and type are tried in order, connected or not, and the
        // first pin that has the interface wins.
        if (!pCategory && SUCCEEDED(pf->QueryInterface(riid, ppint)))
            return S_OK;
        for (PIN_DIRECTION direction : {PINDIR_OUTPUT, PINDIR_INPUT}) {
            ComPtr<IPin> pin;
            for (int n = 0; findPinOn(pf, direction, pCategory, pType, false, n, pin.put()) == S_OK;
                 ++n)
                if (SUCCEEDED(pin->QueryInterface(riid, ppint)))
                    return S_OK;
        }
        return E_NOINTERFACE;
    }

    HRESULT RenderStream(const GUID* pCategory, const GUID* pType, IUnknown* pSource,
                         IBaseFilter* pfCompressor, IBaseFilter* pfRenderer) override {
        if (!pSource)
            return E_POINTER;
        // The graph is created on demand, so RenderStream works without SetFiltergraph.
        HRESULT hr = ensureGraph();
        if (FAILED(hr))
            return hr;
        ComPtr<IPin> out;
        bool throughTee = false;
        // sourcePin may put a Smart Tee in front of the stream; throughTee then turns the final
        // success into VFW_S_NOPREVIEWPIN.
        hr = sourcePin(pCategory, pType, pSource, out, throughTee);
        if (FAILED(hr))
            return hr;
        if (pfCompressor) {
            hr = connectInto(out, pfCompressor);
            if (FAILED(hr))
                return hr;
            // The stream continues from the compressor's first unconnected output; without one,
            // the call fails as VFW_E_CANNOT_CONNECT.
            hr = findPinOn(pfCompressor, PINDIR_OUTPUT, nullptr, nullptr, true, 0, out.put());
            if (FAILED(hr))
                return VFW_E_CANNOT_CONNECT;
        }
        // Without a renderer the graph's own Render chooses and connects the downstream filters.
        hr = pfRenderer ? connectInto(out, pfRenderer) : m_graph->Render(out.get());
        if (FAILED(hr))
            return hr;
        return throughTee ? VFW_S_NOPREVIEWPIN : S_OK;
    }

    HRESULT FindPin(IUnknown* pSource, PIN_DIRECTION pindir, const GUID* pCategory,
                    const GUID* pType, BOOL fUnconnected, int num, IPin** ppPin) override {
        if (!pSource || !ppPin)
            return E_POINTER;
        *ppPin = nullptr;
        ComPtr<IBaseFilter> filter;
        if (FAILED(pSource->QueryInterface(IID_IBaseFilter, filter.putVoid())))
            return E_NOINTERFACE;
        return findPinOn(filter.get(), pindir, pCategory, pType, fUnconnected != FALSE, num, ppPin);
    }

private:
    HRESULT ensureGraph() {
        if (m_graph)
            return S_OK;
        return CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                m_graph.putVoid());
    }

    // The unconnected output of pSource (a filter or one of its pins) that the stream
    // starts from. A preview of a device without a preview pin comes from a Smart Tee
    // behind its capture pin.
    HRESULT sourcePin(const GUID* category, const GUID* type, IUnknown* pSource, ComPtr<IPin>& out,
                      bool& throughTee) {
        ComPtr<IPin> pin;
        // A pin passed directly is used as it is, without checking category or type, but only
        // while it is still unconnected.
        if (SUCCEEDED(pSource->QueryInterface(IID_IPin, pin.putVoid()))) {
            out = pin;
            return pinIsConnected(out.get()) ? VFW_E_ALREADY_CONNECTED : S_OK;
        }
        ComPtr<IBaseFilter> filter;
        if (FAILED(pSource->QueryInterface(IID_IBaseFilter, filter.putVoid())))
            return E_NOINTERFACE;
        // A filter that belongs to no graph is refused before any pin search.
        if (!inGraph(filter.get()))
            return VFW_E_NOT_IN_GRAPH;
        if (findPinOn(filter.get(), PINDIR_OUTPUT, category, type, true, 0, out.put()) == S_OK)
            return S_OK;
        // Only a preview request falls back to a tee; any other category without a free matching
        // pin fails.
        if (!category || *category != PIN_CATEGORY_PREVIEW)
            return E_FAIL;
        ComPtr<IPin> capture;
        if (findPinOn(filter.get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, type, true, 0,
                      capture.put()) != S_OK)
            return E_FAIL;
        // A tee left unconnected by an earlier disconnection is used again.
        ComPtr<IBaseFilter> tee = unusedTee();
        // Records whether this call put the tee into the graph, so that a failure removes only a
        // tee added here and leaves a reused one in place.
        bool added = false;
        HRESULT hr = S_OK;
        if (!tee) {
            hr = CoCreateInstance(CLSID_SmartTee, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                  tee.putVoid());
            if (FAILED(hr))
                return hr;
            hr = m_graph->AddFilter(tee.get(), u"Smart Tee");
            if (FAILED(hr))
                return hr;
            added = true;
        }
        hr = connectInto(capture, tee.get());
        if (SUCCEEDED(hr))
            hr = findPinOn(tee.get(), PINDIR_OUTPUT, &PIN_CATEGORY_PREVIEW, nullptr, true, 0,
                           out.put());
        if (FAILED(hr)) {
            // Undoes the capture-to-tee connection made above before the added tee is removed.
            disconnectAll(tee.get());
            if (added)
                m_graph->RemoveFilter(tee.get());  // leave the graph as it was
            return hr;
        }
        throughTee = true;
        return S_OK;
    }

    static bool inGraph(IBaseFilter* filter) {
        FILTER_INFO info{};
        if (FAILED(filter->QueryFilterInfo(&info)))
            return false;
        // QueryFilterInfo returns a referenced graph pointer, which is released after checking it
        // is set.
        bool member = info.pGraph != nullptr;
        if (info.pGraph)
            info.pGraph->Release();
        return member;
    }

    ComPtr<IBaseFilter> unusedTee() {
        ComPtr<IEnumFilters> filters;
        if (FAILED(m_graph->EnumFilters(filters.put())) || !filters)
            return {};
        ComPtr<IBaseFilter> filter;
        while (filters->Next(1, filter.put(), nullptr) == S_OK) {
            CLSID clsid;
            ComPtr<IPin> in;
            // A tee counts as unused when it has an unconnected input pin; its outputs are not
            // examined.
            if (SUCCEEDED(filter->GetClassID(&clsid)) && clsid == CLSID_SmartTee &&
                findPinOn(filter.get(), PINDIR_INPUT, nullptr, nullptr, true, 0, in.put()) == S_OK)
                return filter;
        }
        return {};
    }

    void disconnectAll(IBaseFilter* filter) {
        ComPtr<IEnumPins> pins;
        if (FAILED(filter->EnumPins(pins.put())) || !pins)
            return;
        ComPtr<IPin> pin;
        while (pins->Next(1, pin.put(), nullptr) == S_OK) {
            ComPtr<IPin> peer;
            if (pin->ConnectedTo(peer.put()) == S_OK) {
                // Each end of a connection is disconnected separately, peer first and then this
                // filter's pin.
                m_graph->Disconnect(peer.get());
                m_graph->Disconnect(pin.get());
            }
        }
    }

    // Connects out to the first unconnected input of filter, which must be in the graph.
    HRESULT connectInto(const ComPtr<IPin>& out, IBaseFilter* filter) {
        ComPtr<IPin> in;
        // Only the first unconnected input is tried; the graph's Connect may add intermediate
        // filters between the two pins.
        if (findPinOn(filter, PINDIR_INPUT, nullptr, nullptr, true, 0, in.put()) != S_OK)
            return VFW_E_CANNOT_CONNECT;
        return m_graph->Connect(out.get(), in.get());
    }

    ComPtr<IGraphBuilder> m_graph;
};

}  // namespace

HRESULT createCaptureGraphBuilder(REFIID riid, void** ppv) {
    return com::createObject<CaptureGraphBuilder>(riid, ppv);
}

}  // namespace dshow
