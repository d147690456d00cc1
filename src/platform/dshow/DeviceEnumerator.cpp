// The system device enumerator: the video-input category lists one moniker per capture
// source; a moniker's storage is a property bag with the device's friendly name, and the
// object it names is the device's capture filter.
#include <map>
#include <string>

#include "Enumerators.h"
#include "MediaClasses.h"
#include "com/ComObject.h"
#include "dshow/CaptureDevices.h"
#include "kernel/WinKernel.h"

namespace dshow {
namespace {

// Converts in two passes: the first call measures the UTF-16 length and the second fills a string
// of exactly that size; empty or unconvertible text yields an empty string.
std::u16string toUtf16(const std::string& text) {
    if (text.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string wide(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
}

// A read-only bag of string properties.
class PropertyBag final : public com::ComObject<IPropertyBag> {
public:
    // The values are fixed at construction: the map is const and Write is refused.
    explicit PropertyBag(std::map<std::u16string, std::u16string> values)
        : m_values(std::move(values)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IPropertyBag>(riid, ppv, IID_IPropertyBag);
    }
    HRESULT Read(LPCOLESTR name, VARIANT* var, IErrorLog*) override {
        if (!name || !var)
            return E_POINTER;
        // Names are matched exactly; an unknown one, such as FriendlyName for a source whose name
        // was empty, gives E_INVALIDARG.
        auto it = m_values.find(name);
        if (it == m_values.end())
            return E_INVALIDARG;
        // The caller's variant holds no value of its own yet: only its type counts.
        if (var->vt != VT_EMPTY && var->vt != VT_BSTR)
            return DISP_E_TYPEMISMATCH;
        // Each Read allocates a fresh BSTR that the caller owns and must free, for example through
        // VariantClear.
        BSTR text = SysAllocStringLen(it->second.data(), static_cast<UINT>(it->second.size()));
        if (!text)
            return E_OUTOFMEMORY;
        var->vt = VT_BSTR;
        var->bstrVal = text;
        return S_OK;
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_ACCESSDENIED; }

private:
    const std::map<std::u16string, std::u16string> m_values;
};

class DeviceMoniker final : public com::ComObject<IMoniker> {
public:
    explicit DeviceMoniker(std::shared_ptr<CaptureSource> source) : m_source(std::move(source)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IMoniker>(riid, ppv, IID_IMoniker);
    }
    // Every successful bind creates a new capture filter over the same shared source, so two binds
    // give two filters on one device.
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // A device listed before that has gone: its number must not bind another one.
        if (const HRESULT presence = m_source->presence(); FAILED(presence))
            return presence;
        IBaseFilter* filter = nullptr;
        HRESULT hr = createCaptureFilter(m_source, &filter);
        if (FAILED(hr))
            return hr;
        // The creation reference is dropped after QueryInterface, leaving the caller's reference
        // as the only one; when QueryInterface fails, the filter goes with it.
        hr = filter->QueryInterface(riid, ppv);
        filter->Release();
        return hr;
    }
    HRESULT BindToStorage(IBindCtx*, IMoniker*, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Storage is offered only as a property bag; IUnknown is accepted too and gets the same
        // bag.
        if (riid != IID_IPropertyBag && riid != IID_IUnknown)
            return E_NOINTERFACE;
        std::map<std::u16string, std::u16string> values;
        std::u16string name = toUtf16(m_source->friendlyName());
        // An empty friendly name leaves the bag without a FriendlyName entry instead of holding an
        // empty string.
        if (!name.empty())
            values[u"FriendlyName"] = name;
        auto* bag = new PropertyBag(std::move(values));
        HRESULT hr = bag->QueryInterface(riid, ppv);
        bag->Release();
        return hr;
    }

private:
    std::shared_ptr<CaptureSource> m_source;
};

class SystemDeviceEnum final : public com::ComObject<ICreateDevEnum> {
public:
    explicit SystemDeviceEnum(SourceLister lister) : m_lister(std::move(lister)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<ICreateDevEnum>(riid, ppv, IID_ICreateDevEnum);
    }
    HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** ppEnum, DWORD) override {
        if (!ppEnum)
            return E_POINTER;
        *ppEnum = nullptr;
        if (category != CLSID_VideoInputDeviceCategory)
            return S_FALSE;  // no other category has devices here
        // Sources are listed anew on every call, so each enumerator is a snapshot of that moment;
        // a missing lister yields no sources.
        CaptureSources sources = m_lister ? m_lister() : CaptureSources{};
        std::vector<IMoniker*> monikers;
        for (const auto& source : sources) {
            if (!source)
                continue;
            IMoniker* moniker = nullptr;
            if (SUCCEEDED(createDeviceMoniker(source, &moniker)))
                monikers.push_back(moniker);
        }
        // With no monikers, *ppEnum stays null and S_FALSE reports an empty category, as for any
        // category other than video input.
        if (monikers.empty())
            return S_FALSE;
        *ppEnum = new SnapshotEnum<IEnumMoniker, IMoniker>(IID_IEnumMoniker, monikers);
        // The snapshot enumerator took its own references, so the references from
        // createDeviceMoniker are dropped here.
        for (IMoniker* moniker : monikers)
            moniker->Release();  // the enumerator holds them now
        return S_OK;
    }

private:
    SourceLister m_lister;
};

class DeviceEnumFactory final : public com::ComObject<IClassFactory> {
public:
    explicit DeviceEnumFactory(SourceLister lister) : m_lister(std::move(lister)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IClassFactory>(riid, ppv, IID_IClassFactory);
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // Aggregation is refused; every instance is a new enumerator built with this factory's
        // lister.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ICreateDevEnum* devEnum = nullptr;
        createDeviceEnumerator(m_lister, &devEnum);
        HRESULT hr = devEnum->QueryInterface(riid, ppv);
        devEnum->Release();
        return hr;
    }
    // Locking the server has no effect and always reports success.
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    SourceLister m_lister;
};

}  // namespace

HRESULT createDeviceEnumerator(SourceLister lister, ICreateDevEnum** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new SystemDeviceEnum(std::move(lister));
    return S_OK;
}

HRESULT createDeviceEnumeratorFactory(SourceLister lister, IClassFactory** ppFactory) {
    if (!ppFactory)
        return E_POINTER;
    *ppFactory = new DeviceEnumFactory(std::move(lister));
    return S_OK;
}

HRESULT createDeviceMoniker(std::shared_ptr<CaptureSource> source, IMoniker** ppMoniker) {
    if (!ppMoniker)
        return E_POINTER;
    *ppMoniker = nullptr;
    // A null source is refused, so every moniker made here has a source to bind.
    if (!source)
        return E_INVALIDARG;
    *ppMoniker = new DeviceMoniker(std::move(source));
    return S_OK;
}

HRESULT createSystemDeviceEnum(REFIID riid, void** ppv) {
    ICreateDevEnum* devEnum = nullptr;
    // The default lister lists the sources that enumerateCaptureSources finds at enumeration time.
    createDeviceEnumerator([] { return enumerateCaptureSources(); }, &devEnum);
    HRESULT hr = devEnum->QueryInterface(riid, ppv);
    devEnum->Release();
    return hr;
}

}  // namespace dshow
