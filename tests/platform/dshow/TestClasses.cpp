#include "TestClasses.h"

#include "com/ClassRegistry.h"

using com::ComObject;
using com::ComPtr;

namespace {

// Class factory that hands every CreateInstance to its stored Creator. It refuses aggregation with
// CLASS_E_NOAGGREGATION and clears ppv first, so a failure leaves null unless the creator writes
// there.
class LambdaFactory final : public ComObject<IClassFactory> {
public:
    explicit LambdaFactory(Creator creator) : m_creator(std::move(creator)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IClassFactory>(riid, ppv, IID_IClassFactory);
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        return outer ? CLASS_E_NOAGGREGATION : m_creator(riid, ppv);
    }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    Creator m_creator;
};

// The new object starts with one reference. QueryInterface adds the caller's, and Release drops
// the creating one, so the caller ends up with the only reference, or the object is freed when the
// query fails.
template <class T, class... Args>
HRESULT handOutNew(REFIID riid, void** ppv, Args&&... args) {
    auto* object = new T(std::forward<Args>(args)...);
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

class GraphProxy final : public ComObject<IGraphBuilder> {
public:
    // attach takes over the reference the creator obtained, without adding another. The proxy
    // releases it when destroyed.
    GraphProxy(IGraphBuilder* inner, GraphFaults faults)
        : m_inner(ComPtr<IGraphBuilder>::attach(inner)), m_faults(std::move(faults)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        // IMediaControl comes from the inner graph, so control calls bypass the proxy.
        // hideMediaControl makes this request fail with E_NOINTERFACE.
        if (riid == IID_IMediaControl) {
            *ppv = nullptr;
            return m_faults.hideMediaControl ? E_NOINTERFACE : m_inner->QueryInterface(riid, ppv);
        }
        // An IFilterGraph request gets the proxy itself as IGraphBuilder, which derives from
        // IFilterGraph, so those callers also go through the proxy.
        if (riid == IID_IFilterGraph)
            return queryOnly<IGraphBuilder>(IID_IGraphBuilder, ppv, IID_IGraphBuilder);
        return queryOnly<IGraphBuilder>(riid, ppv, IID_IGraphBuilder);
    }
    HRESULT AddFilter(IBaseFilter* f, LPCWSTR name) override {
        // Only a filter whose name equals refuseName is refused, with E_OUTOFMEMORY. A null name
        // is always passed on.
        if (name && m_faults.refuseName == name)
            return E_OUTOFMEMORY;
        return m_inner->AddFilter(f, name);
    }
    HRESULT RemoveFilter(IBaseFilter* f) override {
        note("remove", f);
        return m_inner->RemoveFilter(f);
    }
    HRESULT EnumFilters(IEnumFilters** e) override { return m_inner->EnumFilters(e); }
    HRESULT FindFilterByName(LPCWSTR n, IBaseFilter** f) override {
        return m_inner->FindFilterByName(n, f);
    }
    HRESULT ConnectDirect(IPin* o, IPin* i, const AM_MEDIA_TYPE* mt) override {
        return m_inner->ConnectDirect(o, i, mt);
    }
    HRESULT Reconnect(IPin* p) override { return m_inner->Reconnect(p); }
    HRESULT Disconnect(IPin* p) override {
        PIN_INFO info{};
        // QueryPinInfo adds a reference to the pin's filter, released here once the name is
        // logged. Nothing is looked up when there is no log.
        if (m_faults.log && p && SUCCEEDED(p->QueryPinInfo(&info))) {
            note("disconnect", info.pFilter);
            if (info.pFilter)
                info.pFilter->Release();
        }
        return m_inner->Disconnect(p);
    }
    HRESULT SetDefaultSyncSource() override { return m_inner->SetDefaultSyncSource(); }
    HRESULT Connect(IPin* o, IPin* i) override { return m_inner->Connect(o, i); }
    HRESULT Render(IPin* o) override { return m_inner->Render(o); }
    HRESULT RenderFile(LPCWSTR a, LPCWSTR b) override { return m_inner->RenderFile(a, b); }
    HRESULT AddSourceFilter(LPCWSTR a, LPCWSTR b, IBaseFilter** f) override {
        return m_inner->AddSourceFilter(a, b, f);
    }
    HRESULT SetLogFile(DWORD_PTR h) override { return m_inner->SetLogFile(h); }
    HRESULT Abort() override { return m_inner->Abort(); }
    HRESULT ShouldOperationContinue() override { return m_inner->ShouldOperationContinue(); }

private:
    // QueryFilterInfo adds a reference to the filter's graph, which is released before the name is
    // read.
    void note(const char* what, IBaseFilter* f) {
        FILTER_INFO info{};
        if (!m_faults.log || !f || FAILED(f->QueryFilterInfo(&info)))
            return;
        if (info.pGraph)
            info.pGraph->Release();
        std::string name;
        // Keeps only the low byte of each UTF-16 unit, so only ASCII names come out as written.
        for (const char16_t* c = info.achName; *c; ++c)
            name += static_cast<char>(*c);
        m_faults.log->push_back(std::string(what) + " " + name);
    }

    ComPtr<IGraphBuilder> m_inner;
    GraphFaults m_faults;
};

class BuilderProxy final : public ComObject<ICaptureGraphBuilder2> {
public:
    BuilderProxy(ICaptureGraphBuilder2* inner, BuilderFaults faults)
        : m_inner(ComPtr<ICaptureGraphBuilder2>::attach(inner)), m_faults(faults) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<ICaptureGraphBuilder2>(riid, ppv, IID_ICaptureGraphBuilder2);
    }
    HRESULT SetFiltergraph(IGraphBuilder* g) override {
        return m_faults.refuseGraph ? E_UNEXPECTED : m_inner->SetFiltergraph(g);
    }
    HRESULT GetFiltergraph(IGraphBuilder** g) override { return m_inner->GetFiltergraph(g); }
    HRESULT FindInterface(const GUID* c, const GUID* t, IBaseFilter* f, REFIID riid,
                          void** ppv) override {
        if (riid != IID_IAMStreamConfig)
            return m_inner->FindInterface(c, t, f, riid, ppv);
        // Only lookups for IAMStreamConfig with MEDIATYPE_Video are refused. A null or different
        // type goes to the real builder.
        if (m_faults.noVideoConfig && t && *t == MEDIATYPE_Video) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        HRESULT hr = m_inner->FindInterface(c, t, f, riid, ppv);
        // Only a successful lookup is wrapped, and the result code is still the real builder's.
        if (hr == S_OK && m_faults.wrapConfig)
            *ppv = m_faults.wrapConfig(static_cast<IAMStreamConfig*>(*ppv));
        return hr;
    }
    HRESULT RenderStream(const GUID* c, const GUID* t, IUnknown* s, IBaseFilter* m,
                         IBaseFilter* r) override {
        return m_inner->RenderStream(c, t, s, m, r);
    }
    HRESULT FindPin(IUnknown* s, PIN_DIRECTION d, const GUID* c, const GUID* t, BOOL u, int n,
                    IPin** p) override {
        return m_inner->FindPin(s, d, c, t, u, n, p);
    }

private:
    ComPtr<ICaptureGraphBuilder2> m_inner;
    BuilderFaults m_faults;
};

// Each proxy and platformClass makes its inner object here, through com::createBuiltIn rather than
// CoCreateInstance.
HRESULT createPlatformObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return com::createBuiltIn(clsid, riid, ppv);
}

}  // namespace

Creator failWith(HRESULT hr) {
    return [hr](REFIID, void** ppv) {
        *ppv = nullptr;
        return hr;
    };
}

ClassOverride::ClassOverride(REFCLSID clsid, Creator creator, DWORD context) {
    auto* factory = new LambdaFactory(std::move(creator));
    // Registration takes its own reference to the factory, so the creating reference is dropped at
    // once. The factory lives until CoRevokeClassObject.
    CoRegisterClassObject(clsid, factory, context, REGCLS_MULTIPLEUSE, &m_cookie);
    factory->Release();
}

ClassOverride::~ClassOverride() {
    CoRevokeClassObject(m_cookie);
}

Creator graphProxy(GraphFaults faults) {
    // faults is copied into the creator, so every graph it makes gets the same faults and shares
    // the same log vector through its shared_ptr.
    return [faults](REFIID riid, void** ppv) {
        IGraphBuilder* inner = nullptr;
        HRESULT hr = createPlatformObject(CLSID_FilterGraph, IID_IGraphBuilder,
                                          reinterpret_cast<void**>(&inner));
        if (FAILED(hr))
            return hr;
        return handOutNew<GraphProxy>(riid, ppv, inner, faults);
    };
}

Creator builderProxy(BuilderFaults faults) {
    return [faults](REFIID riid, void** ppv) {
        ICaptureGraphBuilder2* inner = nullptr;
        HRESULT hr = createPlatformObject(CLSID_CaptureGraphBuilder2, IID_ICaptureGraphBuilder2,
                                          reinterpret_cast<void**>(&inner));
        if (FAILED(hr))
            return hr;
        return handOutNew<BuilderProxy>(riid, ppv, inner, faults);
    };
}

Creator platformClass(REFCLSID clsid) {
    // Copied because REFCLSID is a reference that the returned creator would otherwise outlive.
    CLSID copy = clsid;
    return [copy](REFIID riid, void** ppv) { return createPlatformObject(copy, riid, ppv); };
}

Creator devicesOf(std::vector<std::shared_ptr<CaptureSource>> sources) {
    // Each creation builds a fresh enumerator over the same captured list of sources.
    return [sources](REFIID riid, void** ppv) {
        ICreateDevEnum* devices = nullptr;
        dshow::createDeviceEnumerator([sources] { return sources; }, &devices);
        HRESULT hr = devices->QueryInterface(riid, ppv);
        devices->Release();
        return hr;
    };
}
