#include "TestClasses.h"

#include "com/ClassRegistry.h"
#include "dshow/Enumerators.h"

using com::ComObject;
using com::ComPtr;

namespace {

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

template <class T, class... Args>
HRESULT handOutNew(REFIID riid, void** ppv, Args&&... args) {
    auto* object = new T(std::forward<Args>(args)...);
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

class GraphProxy final : public ComObject<IGraphBuilder> {
public:
    GraphProxy(IGraphBuilder* inner, GraphFaults faults)
        : m_inner(ComPtr<IGraphBuilder>::attach(inner)), m_faults(std::move(faults)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMediaControl) {
            *ppv = nullptr;
            return m_faults.hideMediaControl ? E_NOINTERFACE : m_inner->QueryInterface(riid, ppv);
        }
        if (riid == IID_IFilterGraph)
            return queryOnly<IGraphBuilder>(IID_IGraphBuilder, ppv, IID_IGraphBuilder);
        return queryOnly<IGraphBuilder>(riid, ppv, IID_IGraphBuilder);
    }
    HRESULT AddFilter(IBaseFilter* f, LPCWSTR name) override {
        if (name && m_faults.refuseName == name)
            return E_FAIL;
        return m_inner->AddFilter(f, name);
    }
    HRESULT RemoveFilter(IBaseFilter* f) override { return m_inner->RemoveFilter(f); }
    HRESULT EnumFilters(IEnumFilters** e) override { return m_inner->EnumFilters(e); }
    HRESULT FindFilterByName(LPCWSTR n, IBaseFilter** f) override {
        return m_inner->FindFilterByName(n, f);
    }
    HRESULT ConnectDirect(IPin* o, IPin* i, const AM_MEDIA_TYPE* mt) override {
        return m_inner->ConnectDirect(o, i, mt);
    }
    HRESULT Reconnect(IPin* p) override { return m_inner->Reconnect(p); }
    HRESULT Disconnect(IPin* p) override { return m_inner->Disconnect(p); }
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
    ComPtr<IGraphBuilder> m_inner;
    GraphFaults m_faults;
};

class FailingStreamConfig final : public ComObject<IAMStreamConfig> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IAMStreamConfig>(riid, ppv, IID_IAMStreamConfig);
    }
    HRESULT SetFormat(AM_MEDIA_TYPE*) override { return E_FAIL; }
    HRESULT GetFormat(AM_MEDIA_TYPE** mt) override {
        *mt = nullptr;
        return E_FAIL;
    }
    HRESULT GetNumberOfCapabilities(int*, int*) override { return E_FAIL; }
    HRESULT GetStreamCaps(int, AM_MEDIA_TYPE** mt, BYTE*) override {
        *mt = nullptr;
        return E_FAIL;
    }
};

class BuilderProxy final : public ComObject<ICaptureGraphBuilder2> {
public:
    BuilderProxy(ICaptureGraphBuilder2* inner, BuilderFaults faults)
        : m_inner(ComPtr<ICaptureGraphBuilder2>::attach(inner)), m_faults(faults) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<ICaptureGraphBuilder2>(riid, ppv, IID_ICaptureGraphBuilder2);
    }
    HRESULT SetFiltergraph(IGraphBuilder* g) override {
        return m_faults.refuseGraph ? E_FAIL : m_inner->SetFiltergraph(g);
    }
    HRESULT GetFiltergraph(IGraphBuilder** g) override { return m_inner->GetFiltergraph(g); }
    HRESULT FindInterface(const GUID* c, const GUID* t, IBaseFilter* f, REFIID riid,
                          void** ppv) override {
        if (m_faults.failingStreamConfig && riid == IID_IAMStreamConfig)
            return handOutNew<FailingStreamConfig>(riid, ppv);
        return m_inner->FindInterface(c, t, f, riid, ppv);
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

class RefusingGrabber final : public ComObject<IBaseFilter, ISampleGrabber> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IBaseFilter)
            return handOut<IBaseFilter>(ppv);
        if (riid == IID_ISampleGrabber)
            return handOut<ISampleGrabber>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Run(REFERENCE_TIME) override { return S_OK; }
    HRESULT GetState(DWORD, FILTER_STATE* s) override {
        *s = State_Stopped;
        return S_OK;
    }
    HRESULT SetSyncSource(IReferenceClock*) override { return S_OK; }
    HRESULT GetSyncSource(IReferenceClock** c) override {
        *c = nullptr;
        return S_OK;
    }
    HRESULT EnumPins(IEnumPins** e) override {
        *e = nullptr;
        return E_NOTIMPL;
    }
    HRESULT FindPin(LPCWSTR, IPin** p) override {
        *p = nullptr;
        return VFW_E_NOT_FOUND;
    }
    HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
    HRESULT JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return S_OK; }
    HRESULT QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT SetOneShot(BOOL) override { return S_OK; }
    HRESULT SetMediaType(const AM_MEDIA_TYPE*) override { return E_FAIL; }
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE*) override { return VFW_E_NOT_CONNECTED; }
    HRESULT SetBufferSamples(BOOL) override { return S_OK; }
    HRESULT GetCurrentBuffer(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetCurrentSample(IMediaSample**) override { return E_NOTIMPL; }
    HRESULT SetCallback(ISampleGrabberCB*, LONG) override { return S_OK; }
};

class BindingMoniker final : public ComObject<IMoniker> {
public:
    explicit BindingMoniker(Creator binder) : m_binder(std::move(binder)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IMoniker>(riid, ppv, IID_IMoniker);
    }
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        return m_binder(riid, ppv);
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_FAIL;
    }

private:
    Creator m_binder;
};

class MonikerDevices final : public ComObject<ICreateDevEnum> {
public:
    explicit MonikerDevices(std::vector<Creator> binders) : m_binders(std::move(binders)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<ICreateDevEnum>(riid, ppv, IID_ICreateDevEnum);
    }
    HRESULT CreateClassEnumerator(REFCLSID, IEnumMoniker** ppEnum, DWORD) override {
        std::vector<IMoniker*> monikers;
        for (const Creator& binder : m_binders)
            monikers.push_back(new BindingMoniker(binder));
        *ppEnum = new dshow::SnapshotEnum<IEnumMoniker, IMoniker>(IID_IEnumMoniker, monikers);
        for (IMoniker* m : monikers)
            m->Release();
        return S_OK;
    }

private:
    std::vector<Creator> m_binders;
};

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
    CoRegisterClassObject(clsid, factory, context, REGCLS_MULTIPLEUSE, &m_cookie);
    factory->Release();
}

ClassOverride::~ClassOverride() {
    CoRevokeClassObject(m_cookie);
}

Creator graphProxy(GraphFaults faults) {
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

Creator refusingGrabber() {
    return [](REFIID riid, void** ppv) { return handOutNew<RefusingGrabber>(riid, ppv); };
}

Creator platformClass(REFCLSID clsid) {
    CLSID copy = clsid;
    return [copy](REFIID riid, void** ppv) { return createPlatformObject(copy, riid, ppv); };
}

Creator devicesOf(std::vector<std::shared_ptr<CaptureSource>> sources) {
    return [sources](REFIID riid, void** ppv) {
        ICreateDevEnum* devices = nullptr;
        dshow::createDeviceEnumerator([sources] { return sources; }, &devices);
        HRESULT hr = devices->QueryInterface(riid, ppv);
        devices->Release();
        return hr;
    };
}

Creator devicesBindingTo(std::vector<Creator> binders) {
    return [binders](REFIID riid, void** ppv) {
        return handOutNew<MonikerDevices>(riid, ppv, binders);
    };
}
