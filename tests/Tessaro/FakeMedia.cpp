#include "FakeMedia.h"

#include <algorithm>
#include <cstring>

namespace fake {

namespace {

World* g_world = nullptr;

template <typename T>
void ReleaseAndClear(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// Counts itself among the world's live objects.
struct Tracked {
    Tracked() { World::Current().live++; }
    ~Tracked() { World::Current().live--; }
};

class PropertyBag : public com::ComObject<IPropertyBag>, Tracked {
public:
    explicit PropertyBag(const Device& d) : m_device(d) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IPropertyBag)
            return handOut<IPropertyBag>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (std::u16string(name) != u"FriendlyName" || !m_device.hasName)
            return E_INVALIDARG;
        var->vt = VT_BSTR;
        var->bstrVal = SysAllocString(m_device.name.c_str());
        return S_OK;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

private:
    Device m_device;
};

class Moniker : public com::ComObject<IMoniker>, Tracked {
public:
    Moniker(const Device& d, int index) : m_device(d), m_index(index) {}
    ~Moniker() override { World::Current().log.push_back("release " + std::to_string(m_index)); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IMoniker)
            return handOut<IMoniker>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        World::Current().log.push_back("bind " + std::to_string(m_index));
        *ppv = nullptr;
        if (m_device.bindResult != S_OK)
            return m_device.bindResult;
        Filter* f = new Filter(Filter::Role::Capture);
        HRESULT hr = f->QueryInterface(riid, ppv);
        f->Release();
        return hr;
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (m_device.storageFails)
            return E_FAIL;
        PropertyBag* bag = new PropertyBag(m_device);
        HRESULT hr = bag->QueryInterface(riid, ppv);
        bag->Release();
        return hr;
    }

private:
    Device m_device;
    int m_index;
};

// Hands out count items one at a time; make(i) gives item i with a reference for the caller.
template <class IEnum, class IItem>
class Enumerator : public com::ComObject<IEnum>, Tracked {
public:
    Enumerator(const IID& iid, size_t count, std::function<IItem*(size_t)> make)
        : m_iid(iid), m_count(count), m_make(std::move(make)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == m_iid)
            return this->template handOut<IEnum>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT Next(ULONG count, IItem** out, ULONG* fetched) override {
        if (fetched)
            *fetched = 0;
        *out = nullptr;
        if (count != 1 || m_next >= m_count)
            return S_FALSE;
        *out = m_make(m_next++);
        if (fetched)
            *fetched = 1;
        return S_OK;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override {
        m_next = 0;
        return S_OK;
    }
    HRESULT Clone(IEnum**) override { return E_NOTIMPL; }

private:
    const IID& m_iid;
    size_t m_count;
    std::function<IItem*(size_t)> m_make;
    size_t m_next = 0;
};

class DevEnum : public com::ComObject<ICreateDevEnum>, Tracked {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_ICreateDevEnum)
            return handOut<ICreateDevEnum>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD) override {
        *out = nullptr;
        World& w = World::Current();
        if (category != CLSID_VideoInputDeviceCategory)
            return E_INVALIDARG;
        if (w.classEnumResult != S_OK)
            return w.classEnumResult;
        if (w.devices.empty())
            return S_FALSE;
        *out = new Enumerator<IEnumMoniker, IMoniker>(
            IID_IEnumMoniker, w.devices.size(), [](size_t i) {
                World& w = World::Current();
                w.log.push_back("take " + std::to_string(i));
                return new Moniker(w.devices[i], static_cast<int>(i));
            });
        return S_OK;
    }
};

class Builder : public com::ComObject<ICaptureGraphBuilder2>, Tracked {
public:
    ~Builder() override { ReleaseAndClear(m_graph); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_ICaptureGraphBuilder2)
            return handOut<ICaptureGraphBuilder2>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT SetFiltergraph(IGraphBuilder* graph) override {
        if (World::Current().setFiltergraphResult != S_OK)
            return World::Current().setFiltergraphResult;
        ReleaseAndClear(m_graph);
        m_graph = graph;
        m_graph->AddRef();
        return S_OK;
    }
    HRESULT GetFiltergraph(IGraphBuilder**) override { return E_NOTIMPL; }
    HRESULT FindInterface(const GUID* category, const GUID* type, IBaseFilter* f, REFIID riid,
                          void** ppv) override {
        World& w = World::Current();
        *ppv = nullptr;
        if (category == nullptr || *category != PIN_CATEGORY_CAPTURE ||
            riid != IID_IAMStreamConfig || f != static_cast<IBaseFilter*>(w.capture))
            return E_INVALIDARG;
        const HRESULT hr =
            *type == MEDIATYPE_Interleaved ? w.findInterleavedResult : w.findVideoResult;
        if (hr != S_OK)
            return hr;
        *ppv = static_cast<IAMStreamConfig*>(new StreamConfig);
        return S_OK;
    }
    // Connects the capture filter's output to the grabber's input at the current format.
    HRESULT RenderStream(const GUID*, const GUID*, IUnknown* source, IBaseFilter*,
                         IBaseFilter* sink) override {
        World& w = World::Current();
        w.log.push_back("render");
        if (!w.capture || !w.grabber || source != static_cast<IBaseFilter*>(w.capture) ||
            sink != static_cast<IBaseFilter*>(w.grabber))
            return E_INVALIDARG;
        if (w.capture->output()->peer())
            return VFW_E_ALREADY_CONNECTED;
        if (w.insertFilterOnRender) {
            Filter* middle = new Filter(Filter::Role::Middle);
            m_graph->AddFilter(middle, u"Middle");
            middle->Release();
            Pin::Join(w.capture->output(), middle->input());
            Pin::Join(middle->output(), w.grabber->input());
        } else {
            Pin::Join(w.capture->output(), w.grabber->input());
        }
        w.grabber->connected = w.current;
        return S_OK;
    }
    HRESULT FindPin(IUnknown*, PIN_DIRECTION, const GUID*, const GUID*, BOOL, int,
                    IPin**) override {
        return E_NOTIMPL;
    }

private:
    IGraphBuilder* m_graph = nullptr;
};

}  // namespace

// ---- World ----------------------------------------------------------------------------

// Worlds nest: the newest is current until it ends.
World::World() : m_outer(g_world) {
    g_world = this;
}
World::~World() {
    g_world = m_outer;
}
World& World::Current() {
    return *g_world;
}

AM_MEDIA_TYPE* NewVideoType(const GUID& formatType, ULONG formatBytes, LONG width, LONG height) {
    auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    std::memset(mt, 0, sizeof *mt);
    mt->majortype = MEDIATYPE_Video;
    mt->subtype = MEDIASUBTYPE_RGB24;
    mt->formattype = formatType;
    if (formatBytes > 0) {
        mt->cbFormat = formatBytes;
        mt->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(formatBytes));
        std::memset(mt->pbFormat, 0, formatBytes);
        if (formatBytes >= sizeof(VIDEOINFOHEADER)) {
            auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
            vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            vih->bmiHeader.biWidth = width;
            vih->bmiHeader.biHeight = height;
            vih->bmiHeader.biPlanes = 1;
            vih->bmiHeader.biBitCount = 24;
            vih->bmiHeader.biSizeImage =
                static_cast<DWORD>(((width * 3 + 3) & ~3) * (height < 0 ? -height : height));
        }
    }
    return mt;
}

// ---- Factories ------------------------------------------------------------------------

HRESULT Factory::QueryInterface(REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IClassFactory)
        return handOut<IClassFactory>(ppv);
    return E_NOINTERFACE;
}

HRESULT Factory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return m_create(riid, ppv);
}

Registration::Registration(const CLSID& clsid, std::function<HRESULT(REFIID, void**)> create) {
    // Registration needs COM on the thread; the registry outlives it.
    const HRESULT init = CoInitialize(nullptr);
    Factory* f = new Factory(std::move(create));
    CoRegisterClassObject(clsid, static_cast<IClassFactory*>(f), CLSCTX_INPROC_SERVER,
                          REGCLS_MULTIPLEUSE, &m_cookie);
    f->Release();
    if (SUCCEEDED(init))
        CoUninitialize();
}

Registration::~Registration() {
    CoRevokeClassObject(m_cookie);
}

namespace {

template <typename T>
HRESULT HandOutNew(T* object, REFIID riid, void** ppv) {
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace

Classes::Classes(World&) {
    registrations.emplace_back(CLSID_SystemDeviceEnum, [this](REFIID riid, void** ppv) {
        return ++devEnums == failDevEnum ? E_OUTOFMEMORY : HandOutNew(new DevEnum, riid, ppv);
    });
    registrations.emplace_back(CLSID_FilterGraph, [this](REFIID riid, void** ppv) {
        return ++graphs == failGraph ? E_OUTOFMEMORY : HandOutNew(new Graph, riid, ppv);
    });
    registrations.emplace_back(CLSID_SampleGrabber, [this](REFIID riid, void** ppv) {
        return ++grabbers == failGrabber ? E_OUTOFMEMORY
                                         : HandOutNew(new Filter(Filter::Role::Grabber), riid, ppv);
    });
    registrations.emplace_back(CLSID_CaptureGraphBuilder2, [this](REFIID riid, void** ppv) {
        return ++builders == failBuilder ? E_OUTOFMEMORY : HandOutNew(new Builder, riid, ppv);
    });
}

// ---- Filters and pins -----------------------------------------------------------------

Filter::Filter(Role role) : m_role(role) {
    World& w = World::Current();
    w.live++;
    if (role != Role::Capture)
        m_input = new Pin(this, PINDIR_INPUT);
    m_output = new Pin(this, PINDIR_OUTPUT);  // the grabber's stays unconnected
    if (role == Role::Capture)
        w.capture = this;
    if (role == Role::Grabber)
        w.grabber = this;
}

Filter::~Filter() {
    World& w = World::Current();
    for (Pin* p : {m_input, m_output}) {
        if (p) {
            p->Orphan();
            p->Release();
        }
    }
    if (w.capture == this)
        w.capture = nullptr;
    if (w.grabber == this) {
        w.grabber = nullptr;
        ReleaseAndClear(w.callback);
    }
    w.live--;
}

HRESULT Filter::QueryInterface(REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IBaseFilter || riid == IID_IMediaFilter ||
        riid == IID_IPersist)
        return handOut<IBaseFilter>(ppv);
    if (riid == IID_ISampleGrabber && m_role == Role::Grabber &&
        World::Current().grabberHasInterface)
        return handOut<ISampleGrabber>(ppv);
    return E_NOINTERFACE;
}

HRESULT Filter::GetState(DWORD, FILTER_STATE* s) {
    *s = State_Stopped;
    return S_OK;
}

HRESULT Filter::GetSyncSource(IReferenceClock** c) {
    *c = nullptr;
    return S_OK;
}

HRESULT Filter::EnumPins(IEnumPins** out) {
    std::vector<Pin*> pins;
    for (Pin* p : {m_input, m_output})
        if (p)
            pins.push_back(p);
    // The filter outlives the walk over its pins.
    *out = new Enumerator<IEnumPins, IPin>(IID_IEnumPins, pins.size(), [pins](size_t i) {
        pins[i]->AddRef();
        return static_cast<IPin*>(pins[i]);
    });
    return S_OK;
}

HRESULT Filter::FindPin(LPCWSTR, IPin** p) {
    *p = nullptr;
    return VFW_E_NOT_FOUND;
}

HRESULT Filter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR) {
    inGraph = graph != nullptr;
    return S_OK;
}

HRESULT Filter::SetMediaType(const AM_MEDIA_TYPE* type) {
    World& w = World::Current();
    if (w.setMediaTypeResult != S_OK)
        return w.setMediaTypeResult;
    if (type->majortype != MEDIATYPE_Video || type->subtype != MEDIASUBTYPE_RGB24 ||
        type->formattype != FORMAT_VideoInfo || type->cbFormat != 0)
        return E_INVALIDARG;
    return S_OK;
}

HRESULT Filter::GetConnectedMediaType(AM_MEDIA_TYPE* type) {
    if (!m_input || !m_input->peer())
        return VFW_E_NOT_CONNECTED;
    AM_MEDIA_TYPE* mt =
        NewVideoType(FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), connected.width, connected.height);
    *type = *mt;
    CoTaskMemFree(mt);  // the contents now belong to the caller
    return S_OK;
}

HRESULT Filter::SetBufferSamples(BOOL buffer) {
    World::Current().bufferSamples = buffer;
    return S_OK;
}

HRESULT Filter::SetCallback(ISampleGrabberCB* callback, LONG which) {
    World& w = World::Current();
    if (callback)
        callback->AddRef();
    ReleaseAndClear(w.callback);
    w.callback = callback;
    w.callbackWhich = which;
    return S_OK;
}

Pin::~Pin() {
    ReleaseAndClear(m_peer);
    World::Current().live--;
}

void Pin::Join(Pin* out, Pin* in) {
    out->m_peer = in;
    in->AddRef();
    in->m_peer = out;
    out->AddRef();
}

HRESULT Pin::QueryInterface(REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IPin)
        return handOut<IPin>(ppv);
    return E_NOINTERFACE;
}

HRESULT Pin::Disconnect() {
    if (!m_peer)
        return S_FALSE;
    ReleaseAndClear(m_peer);
    return S_OK;
}

HRESULT Pin::ConnectedTo(IPin** pin) {
    *pin = m_peer;
    if (!m_peer)
        return VFW_E_NOT_CONNECTED;
    m_peer->AddRef();
    return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info) {
    if (failPinInfo)
        return E_FAIL;
    info->pFilter = m_owner;
    if (m_owner)
        m_owner->AddRef();
    info->dir = m_dir;
    info->achName[0] = 0;
    return S_OK;
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* dir) {
    *dir = m_dir;
    return S_OK;
}

// ---- Graph ----------------------------------------------------------------------------

Graph::Graph() {
    World::Current().live++;
    World::Current().graph = this;
}

Graph::~Graph() {
    for (IBaseFilter* f : m_filters) {
        f->JoinFilterGraph(nullptr, nullptr);
        f->Release();
    }
    World::Current().graph = nullptr;
    World::Current().live--;
}

bool Graph::Holds(Filter* f) const {
    return std::find(m_filters.begin(), m_filters.end(), static_cast<IBaseFilter*>(f)) !=
           m_filters.end();
}

HRESULT Graph::QueryInterface(REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IGraphBuilder || riid == IID_IFilterGraph)
        return handOut<IGraphBuilder>(ppv);
    if (riid == IID_IMediaControl && World::Current().graphHasMediaControl)
        return handOut<IMediaControl>(ppv);
    return E_NOINTERFACE;
}

HRESULT Graph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
    if (++m_addCalls == World::Current().failAddFilterCall)
        return E_FAIL;
    filter->AddRef();
    m_filters.push_back(filter);
    names.push_back(name);
    filter->JoinFilterGraph(this, name);
    return S_OK;
}

HRESULT Graph::RemoveFilter(IBaseFilter* filter) {
    auto it = std::find(m_filters.begin(), m_filters.end(), filter);
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    World::Current().log.push_back(
        "remove " + std::string(static_cast<Filter*>(filter) == World::Current().grabber
                                    ? "grabber"
                                    : "filter"));
    m_filters.erase(it);
    filter->JoinFilterGraph(nullptr, nullptr);
    filter->Release();
    return S_OK;
}

HRESULT Graph::Disconnect(IPin* pin) {
    World::Current().log.push_back("disconnect");
    return pin->Disconnect();
}

HRESULT Graph::GetState(LONG, OAFilterState* s) {
    *s = State_Stopped;
    return S_OK;
}

// ---- Stream configuration -------------------------------------------------------------

StreamConfig::StreamConfig() {
    World::Current().live++;
    World::Current().config = this;
}

StreamConfig::~StreamConfig() {
    World::Current().config = nullptr;
    World::Current().live--;
}

HRESULT StreamConfig::QueryInterface(REFIID riid, void** ppv) {
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IAMStreamConfig)
        return handOut<IAMStreamConfig>(ppv);
    return E_NOINTERFACE;
}

HRESULT StreamConfig::SetFormat(AM_MEDIA_TYPE* pmt) {
    World& w = World::Current();
    const auto& bih = reinterpret_cast<const VIDEOINFOHEADER*>(pmt->pbFormat)->bmiHeader;
    w.requests.push_back({bih.biWidth, bih.biHeight});
    if (!w.accepted.count({bih.biWidth, bih.biHeight < 0 ? -bih.biHeight : bih.biHeight}))
        return VFW_E_INVALIDMEDIATYPE;
    w.current = {bih.biWidth, bih.biHeight < 0 ? -bih.biHeight : bih.biHeight};
    return S_OK;
}

HRESULT StreamConfig::GetFormat(AM_MEDIA_TYPE** ppmt) {
    World& w = World::Current();
    *ppmt = nullptr;
    if (w.getFormatResult != S_OK)
        return w.getFormatResult;
    *ppmt = NewVideoType(FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), w.current.width,
                         w.currentTopDown ? -w.current.height : w.current.height);
    return S_OK;
}

HRESULT StreamConfig::GetNumberOfCapabilities(int* count, int* size) {
    World& w = World::Current();
    if (w.numberOfCapsResult != S_OK)
        return w.numberOfCapsResult;
    *count = static_cast<int>(w.caps.size());
    *size = w.capsSize;
    return S_OK;
}

HRESULT StreamConfig::GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* scc) {
    World& w = World::Current();
    *ppmt = nullptr;
    if (index < 0 || index >= static_cast<int>(w.caps.size()))
        return E_INVALIDARG;
    const Caps& c = w.caps[index];
    if (FAILED(c.result))
        return c.result;
    std::memset(scc, 0, sizeof(VIDEO_STREAM_CONFIG_CAPS));
    *ppmt = NewVideoType(c.formatType, c.formatBytes, w.current.width, w.current.height);
    return c.result;
}

}  // namespace fake
