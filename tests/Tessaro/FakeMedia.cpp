/*
 * Provides two sets of COM classes for the acquisition tests. In fake, a registered factory for
 * CLSID_SystemDeviceEnum makes a DevEnum, whose class enumerator yields one Moniker per device of
 * the current World, and each Moniker's storage is a PropertyBag answering FriendlyName; every
 * such object counts itself in World::live, and monikers log their taking and release. In proxy,
 * wrappers hold a real object, forward most calls to it, and either fail one chosen call with a
 * scripted code or record what was asked of it. Logs are shared pointers, so every copy of a
 * faults struct writes to the vector the test holds.
 */
#include "FakeMedia.h"

namespace fake {

namespace {

// Head of the chain of nested worlds; Current() dereferences it unchecked, so fakes may only be
// made or destroyed while a World exists.
World* g_world = nullptr;

// Counts itself among the world's live objects.
struct Tracked {
    Tracked() { World::Current().live++; }
    ~Tracked() { World::Current().live--; }
};

// Keeps its own copy of the device, so later changes to World::devices do not alter a bag already
// handed out.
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
        // Only FriendlyName is answered; any other property, and a device without a name, gets
        // E_INVALIDARG, which the listing treats as an unreadable name.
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
    // Logs when the last reference goes, pairing with the take logged when the enumerator built
    // this moniker.
    ~Moniker() override { World::Current().log.push_back("release " + std::to_string(m_index)); }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IMoniker)
            return handOut<IMoniker>(ppv);
        return E_NOINTERFACE;
    }
    // The listing never binds a device; the capture graph's tests bind real ones.
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOTIMPL;
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // A device scripted with storageFails makes its name unreachable before any bag is made.
        if (m_device.storageFails)
            return E_FAIL;
        PropertyBag* bag = new PropertyBag(m_device);
        HRESULT hr = bag->QueryInterface(riid, ppv);
        // The QueryInterface reference is the caller's; this Release drops the one from new, so
        // the bag dies here if the interface was refused.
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
        // Serves one item per call only: any other count, or a call past the last item, returns
        // S_FALSE with nothing fetched.
        if (count != 1 || m_next >= m_count)
            return S_FALSE;
        *out = m_make(m_next++);
        if (fetched)
            *fetched = 1;
        return S_OK;
    }
    HRESULT Skip(ULONG) override { return E_NOTIMPL; }
    HRESULT Reset() override {
        // Restarting makes make() build fresh items again, so a second pass logs new takes.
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
        // Checks run in order: a wrong category, then the scripted classEnumResult, then an empty
        // device list, which returns S_FALSE with no enumerator.
        if (category != CLSID_VideoInputDeviceCategory)
            return E_INVALIDARG;
        if (w.classEnumResult != S_OK)
            return w.classEnumResult;
        if (w.devices.empty())
            return S_FALSE;
        *out = new Enumerator<IEnumMoniker, IMoniker>(
            IID_IEnumMoniker, w.devices.size(), [](size_t i) {
                // The count is fixed when the enumerator is made; each item is built on demand
                // from the device at that index in whichever world is current at that moment.
                World& w = World::Current();
                w.log.push_back("take " + std::to_string(i));
                return new Moniker(w.devices[i], static_cast<int>(i));
            });
        return S_OK;
    }
};

}  // namespace

// ---- World ----------------------------------------------------------------------------

// Worlds nest: the newest is current until it ends.
World::World() : m_outer(g_world) {
    // The newest World becomes current and the destructor restores the outer one, so worlds must
    // end in reverse order of creation.
    g_world = this;
}
World::~World() {
    g_world = m_outer;
}
World& World::Current() {
    return *g_world;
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
    // Aggregation is refused; every other request goes to the create function.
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
    // Dropping the reference from new leaves COM's own reference the only one; if registration
    // failed, the factory dies here.
    f->Release();
    // Both S_OK and S_FALSE count as an initialisation and are balanced; a failure leaves nothing
    // to undo.
    if (SUCCEEDED(init))
        CoUninitialize();
}

Registration::~Registration() {
    CoRevokeClassObject(m_cookie);
}

namespace {

template <typename T>
HRESULT HandOutNew(T* object, REFIID riid, void** ppv) {
    // The caller gets its own reference from QueryInterface and the one from new is dropped, so a
    // refused interface destroys the object.
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace

Classes::Classes(World&) {
    // A deque keeps each Registration in place as more are added, which it needs since
    // Registration cannot be copied or moved.
    registrations.emplace_back(CLSID_SystemDeviceEnum, [this](REFIID riid, void** ppv) {
        // devEnums counts every attempt, the failing one included, and with failDevEnum 0 nothing
        // matches since the count is at least 1. Setting failDevEnum to devEnums + 1 fails the
        // next creation: with 2 made so far, the third gets E_OUTOFMEMORY.
        return ++devEnums == failDevEnum ? E_OUTOFMEMORY : HandOutNew(new DevEnum, riid, ppv);
    });
}

}  // namespace fake

namespace proxy {

namespace {

using com::ComPtr;

template <typename T>
HRESULT handOutNew(T* object, REFIID riid, void** ppv) {
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

class MonikerProxy final : public com::ComObject<IMoniker> {
public:
    // Takes the place of the real moniker in the caller's array, attaching the reference the real
    // Next handed out, and logs the take under its position.
    MonikerProxy(IMoniker* inner, int index, const DeviceFaults& faults)
        : m_inner(ComPtr<IMoniker>::attach(inner)), m_index(index), m_faults(faults) {
        m_faults.log->push_back("take " + std::to_string(index));
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IMoniker>(riid, ppv, IID_IMoniker);
    }
    HRESULT BindToObject(IBindCtx* ctx, IMoniker* left, REFIID riid, void** ppv) override {
        m_faults.log->push_back("bind " + std::to_string(m_index));
        // The bind is logged before the scripted refusal, so a refused bind still shows as bind N.
        if (m_index == m_faults.refuseBind) {
            *ppv = nullptr;
            return E_OUTOFMEMORY;
        }
        // When set, bindInstead answers for every moniker not refused, and the real device is
        // never bound.
        if (m_faults.bindInstead)
            return m_faults.bindInstead(riid, ppv);
        return m_inner->BindToObject(ctx, left, riid, ppv);
    }
    HRESULT BindToStorage(IBindCtx* ctx, IMoniker* left, REFIID riid, void** ppv) override {
        // Storage passes straight through, so names come from the real device.
        return m_inner->BindToStorage(ctx, left, riid, ppv);
    }

private:
    // Private, so only the last Release destroys it, logging release N.
    ~MonikerProxy() override { m_faults.log->push_back("release " + std::to_string(m_index)); }

    ComPtr<IMoniker> m_inner;
    int m_index;
    DeviceFaults m_faults;
};

class MonikersProxy final : public com::ComObject<IEnumMoniker> {
public:
    MonikersProxy(IEnumMoniker* inner, const DeviceFaults& faults)
        : m_inner(ComPtr<IEnumMoniker>::attach(inner)), m_faults(faults) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IEnumMoniker>(riid, ppv, IID_IEnumMoniker);
    }
    HRESULT Next(ULONG count, IMoniker** out, ULONG* fetched) override {
        ULONG n = 0;
        // The inner count is read even when the caller passes no fetched pointer, since it tells
        // how many entries to wrap.
        const HRESULT hr = m_inner->Next(count, out, &n);
        for (ULONG i = 0; i < n; ++i)
            out[i] = new MonikerProxy(out[i], m_next++, m_faults);
        if (fetched)
            *fetched = n;
        return hr;
    }
    HRESULT Skip(ULONG count) override { return m_inner->Skip(count); }
    HRESULT Reset() override {
        // Numbering restarts with the inner enumeration, so indices match positions again.
        m_next = 0;
        return m_inner->Reset();
    }
    HRESULT Clone(IEnumMoniker** out) override {
        *out = nullptr;
        return E_NOTIMPL;
    }

private:
    ComPtr<IEnumMoniker> m_inner;
    DeviceFaults m_faults;
    int m_next = 0;
};

class DevicesProxy final : public com::ComObject<ICreateDevEnum> {
public:
    DevicesProxy(ICreateDevEnum* inner, DeviceFaults faults)
        : m_inner(ComPtr<ICreateDevEnum>::attach(inner)), m_faults(std::move(faults)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<ICreateDevEnum>(riid, ppv, IID_ICreateDevEnum);
    }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** out, DWORD flags) override {
        *out = nullptr;
        // A scripted failure returns before the real enumerator is asked, so no monikers are made
        // or logged.
        if (m_faults.classEnumerator != S_OK)
            return m_faults.classEnumerator;
        IEnumMoniker* inner = nullptr;
        const HRESULT hr = m_inner->CreateClassEnumerator(category, &inner, flags);
        // Wraps any enumerator that came back and passes hr on unchanged, so a success without an
        // enumerator leaves out null.
        if (inner)
            *out = new MonikersProxy(inner, m_faults);
        return hr;
    }

private:
    ComPtr<ICreateDevEnum> m_inner;
    DeviceFaults m_faults;
};

class GrabberProxy final : public com::ComObject<IBaseFilter, ISampleGrabber> {
public:
    GrabberProxy(IBaseFilter* filter, ISampleGrabber* grabber, HRESULT refusal)
        : m_filter(ComPtr<IBaseFilter>::attach(filter)),
          m_grabber(ComPtr<ISampleGrabber>::attach(grabber)),
          m_refusal(refusal) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        *ppv = nullptr;
        // One object answers for both interfaces; IMediaFilter and IPersist are bases of
        // IBaseFilter, so they get that pointer.
        if (riid == IID_IUnknown || riid == IID_IBaseFilter || riid == IID_IMediaFilter ||
            riid == IID_IPersist)
            return handOut<IBaseFilter>(ppv);
        if (riid == IID_ISampleGrabber)
            return handOut<ISampleGrabber>(ppv);
        return E_NOINTERFACE;
    }
    HRESULT GetClassID(CLSID* id) override { return m_filter->GetClassID(id); }
    HRESULT Stop() override { return m_filter->Stop(); }
    HRESULT Pause() override { return m_filter->Pause(); }
    HRESULT Run(REFERENCE_TIME t) override { return m_filter->Run(t); }
    HRESULT GetState(DWORD ms, FILTER_STATE* s) override { return m_filter->GetState(ms, s); }
    HRESULT SetSyncSource(IReferenceClock* c) override { return m_filter->SetSyncSource(c); }
    HRESULT GetSyncSource(IReferenceClock** c) override { return m_filter->GetSyncSource(c); }
    HRESULT EnumPins(IEnumPins** e) override { return m_filter->EnumPins(e); }
    HRESULT FindPin(LPCWSTR id, IPin** p) override { return m_filter->FindPin(id, p); }
    HRESULT QueryFilterInfo(FILTER_INFO* i) override { return m_filter->QueryFilterInfo(i); }
    HRESULT JoinFilterGraph(IFilterGraph* g, LPCWSTR n) override {
        return m_filter->JoinFilterGraph(g, n);
    }
    HRESULT QueryVendorInfo(LPWSTR* v) override { return m_filter->QueryVendorInfo(v); }

    HRESULT SetOneShot(BOOL b) override { return m_grabber->SetOneShot(b); }
    // Every media type gets the scripted code and never reaches the real grabber, even when that
    // code is S_OK.
    HRESULT SetMediaType(const AM_MEDIA_TYPE*) override { return m_refusal; }
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* t) override {
        return m_grabber->GetConnectedMediaType(t);
    }
    HRESULT SetBufferSamples(BOOL b) override { return m_grabber->SetBufferSamples(b); }
    HRESULT GetCurrentBuffer(LONG* size, LONG* buffer) override {
        return m_grabber->GetCurrentBuffer(size, buffer);
    }
    HRESULT GetCurrentSample(IMediaSample** s) override { return m_grabber->GetCurrentSample(s); }
    HRESULT SetCallback(ISampleGrabberCB* cb, LONG which) override {
        return m_grabber->SetCallback(cb, which);
    }

private:
    ComPtr<IBaseFilter> m_filter;
    ComPtr<ISampleGrabber> m_grabber;
    HRESULT m_refusal;
};

class ConfigProxy final : public com::ComObject<IAMStreamConfig> {
public:
    ConfigProxy(IAMStreamConfig* inner, ConfigFaults faults)
        : m_inner(ComPtr<IAMStreamConfig>::attach(inner)), m_faults(std::move(faults)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IAMStreamConfig>(riid, ppv, IID_IAMStreamConfig);
    }
    HRESULT SetFormat(AM_MEDIA_TYPE* mt) override {
        // The real driver decides first; the request is then logged from the VIDEOINFOHEADER the
        // caller passed, for example 640x480 ok, so mt must carry that format block.
        const HRESULT hr = m_inner->SetFormat(mt);
        const auto& bih = reinterpret_cast<const VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader;
        m_faults.requests->push_back(std::to_string(bih.biWidth) + "x" +
                                     std::to_string(bih.biHeight) +
                                     (hr == S_OK ? " ok" : " refused"));
        return hr;
    }
    HRESULT GetFormat(AM_MEDIA_TYPE** mt) override {
        if (m_faults.currentFormat != S_OK) {
            *mt = nullptr;
            return m_faults.currentFormat;
        }
        const HRESULT hr = m_inner->GetFormat(mt);
        // On success the returned height is negated, for example 480 to -480, so the format reads
        // as top-down.
        if (hr == S_OK && m_faults.currentTopDown)
            reinterpret_cast<VIDEOINFOHEADER*>((*mt)->pbFormat)->bmiHeader.biHeight *= -1;
        return hr;
    }
    HRESULT GetNumberOfCapabilities(int* count, int* size) override {
        if (m_faults.capabilityCount != S_OK)
            return m_faults.capabilityCount;
        const HRESULT hr = m_inner->GetNumberOfCapabilities(count, size);
        // Overrides apply after the real call, whose hr is returned: capsCount 0 reports no
        // capabilities, while -1 and capsSize 0 keep the real values.
        if (m_faults.capsCount >= 0)
            *count = m_faults.capsCount;
        if (m_faults.capsSize > 0)
            *size = m_faults.capsSize;
        return hr;
    }
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override {
        if (m_faults.streamCaps != S_OK) {
            *mt = nullptr;
            return m_faults.streamCaps;
        }
        const HRESULT hr = m_inner->GetStreamCaps(index, mt, caps);
        if (hr != S_OK)
            return hr;
        if (m_faults.formatType != GUID_NULL)
            (*mt)->formattype = m_faults.formatType;
        // formatBytes 0 frees the block and reports none, a positive value only lowers cbFormat
        // over the same block, and -1 leaves both alone.
        if (m_faults.formatBytes == 0) {
            CoTaskMemFree((*mt)->pbFormat);
            (*mt)->pbFormat = nullptr;
            (*mt)->cbFormat = 0;
        } else if (m_faults.formatBytes > 0) {
            (*mt)->cbFormat = static_cast<ULONG>(m_faults.formatBytes);
        }
        return hr;
    }

private:
    ComPtr<IAMStreamConfig> m_inner;
    ConfigFaults m_faults;
};

}  // namespace

Creator devices(std::vector<std::shared_ptr<CaptureSource>> sources, DeviceFaults faults) {
    // Builds the real enumerator over sources once; each creation then asks it for ICreateDevEnum
    // and wraps the result, and the captured faults share their log with the test.
    Creator real = devicesOf(std::move(sources));
    return [real, faults](REFIID riid, void** ppv) {
        ICreateDevEnum* inner = nullptr;
        const HRESULT hr = real(IID_ICreateDevEnum, reinterpret_cast<void**>(&inner));
        if (FAILED(hr))
            return hr;
        return handOutNew(new DevicesProxy(inner, faults), riid, ppv);
    };
}

Creator grabberRefusingTypes(HRESULT hr) {
    Creator real = platformClass(CLSID_SampleGrabber);
    return [real, hr](REFIID riid, void** ppv) {
        IBaseFilter* filter = nullptr;
        // The real Sample Grabber is made as a filter and then asked for its grabber interface;
        // the proxy takes over both references.
        HRESULT made = real(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        if (FAILED(made))
            return made;
        ISampleGrabber* grabber = nullptr;
        made = filter->QueryInterface(IID_ISampleGrabber, reinterpret_cast<void**>(&grabber));
        if (FAILED(made)) {
            // Releases the filter so a grabber without ISampleGrabber leaves nothing behind.
            filter->Release();
            return made;
        }
        return handOutNew(new GrabberProxy(filter, grabber, hr), riid, ppv);
    };
}

std::function<IAMStreamConfig*(IAMStreamConfig*)> config(ConfigFaults faults) {
    return [faults](IAMStreamConfig* real) -> IAMStreamConfig* {
        // Each call wraps one real configuration, taking over the reference passed in; copies of
        // faults share one requests log.
        return new ConfigProxy(real, faults);
    };
}

}  // namespace proxy
