// CoCreateInstance over a registry keyed by class identifier: class objects registered at
// run time first (the newest wins), then the platform's own in-process classes.
#include "com/ClassRegistry.h"

#include <mutex>
#include <vector>

#include "Apartment.h"
#include "com/ComObject.h"

namespace {

// One CoRegisterClassObject call: the cookie is what CoRevokeClassObject passes back, context the
// CLSCTX bits it serves, flags its REGCLS value.
struct Registration {
    DWORD cookie;
    CLSID clsid;
    DWORD context;
    DWORD flags;
    IUnknown* classObject;  // one reference, released on revocation
    bool used;              // a REGCLS_SINGLEUSE object is handed out once
};

// A platform class, reached through its creator function rather than a class object of its own.
struct BuiltIn {
    CLSID clsid;
    com::ClassCreator create;
};

class Registry {
public:
    // A function-local static is built on first use, so addBuiltInClass called from another file's
    // static initialiser finds the registry ready.
    static Registry& instance() {
        static Registry registry;
        return registry;
    }

    DWORD add(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags) {
        std::lock_guard lock(m_lock);
        // The registry's own reference, handed back through remove and dropped by
        // CoRevokeClassObject.
        classObject->AddRef();
        // Cookies start at 1 and go up by one per registration, so a cookie of 0 matches nothing.
        DWORD cookie = ++m_lastCookie;
        m_registrations.push_back({cookie, clsid, context, flags, classObject, false});
        return cookie;
    }

    // The class object removed, for the caller to release outside the lock.
    IUnknown* remove(DWORD cookie) {
        std::lock_guard lock(m_lock);
        for (auto it = m_registrations.begin(); it != m_registrations.end(); ++it) {
            if (it->cookie == cookie) {
                IUnknown* object = it->classObject;
                // The object is returned unreleased because std::mutex is not recursive: a Release
                // that reached this registry again would deadlock under the lock.
                m_registrations.erase(it);
                return object;
            }
        }
        return nullptr;
    }

    // A registered class object (one reference added) for clsid in context, or NULL.
    IUnknown* findRegistered(REFCLSID clsid, DWORD context) {
        std::lock_guard lock(m_lock);
        // Walking from the back makes the newest registration win: after registering A and then B
        // for one clsid and context, B is found until it is revoked.
        for (auto it = m_registrations.rbegin(); it != m_registrations.rend(); ++it) {
            // context is a bit mask: an entry for CLSCTX_INPROC_SERVER (1) matches a request for
            // CLSCTX_ALL but not one for CLSCTX_LOCAL_SERVER (4) alone.
            if (it->clsid != clsid || !(it->context & context) || it->used)
                continue;
            // Marked under the lock, so two threads cannot both get a single-use object; the entry
            // stays listed, but unmatched, until it is revoked.
            if (it->flags == REGCLS_SINGLEUSE)
                it->used = true;
            // The reference is added before the lock is left, so a concurrent revocation cannot
            // free the object before the caller holds it.
            it->classObject->AddRef();
            return it->classObject;
        }
        return nullptr;
    }

    com::ClassCreator findBuiltIn(REFCLSID clsid) {
        std::lock_guard lock(m_lock);
        for (const BuiltIn& b : m_builtIns)
            if (b.clsid == clsid)
                return b.create;
        return nullptr;
    }

    // Replacing in place keeps one entry per clsid, so findBuiltIn's first match is always the
    // latest creator.
    void addBuiltIn(REFCLSID clsid, com::ClassCreator create) {
        std::lock_guard lock(m_lock);
        for (BuiltIn& b : m_builtIns) {
            if (b.clsid == clsid) {
                b.create = create;
                return;
            }
        }
        m_builtIns.push_back({clsid, create});
    }

private:
    std::mutex m_lock;
    DWORD m_lastCookie = 0;                     // guarded by m_lock
    std::vector<Registration> m_registrations;  // guarded by m_lock
    std::vector<BuiltIn> m_builtIns;            // guarded by m_lock
};

// The class object of a platform class, handed out by CoGetClassObject.
class BuiltInFactory final : public com::ComObject<IClassFactory> {
public:
    explicit BuiltInFactory(com::ClassCreator create) : m_create(create) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return queryOnly<IClassFactory>(riid, ppv, IID_IClassFactory);
    }
    HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (pUnkOuter)
            return CLASS_E_NOAGGREGATION;
        return m_create(riid, ppv);
    }
    // No lock count is kept; the factory holds only a function pointer.
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    com::ClassCreator m_create;
};

}  // namespace

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                         LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pvReserved)
        return E_INVALIDARG;
    // Checked after the argument tests, so a null ppv reports E_POINTER even on a thread without
    // COM.
    if (!com::threadHasCom())
        return CO_E_NOTINITIALIZED;
    if (IUnknown* classObject = Registry::instance().findRegistered(rclsid, dwClsContext)) {
        // QueryInterface adds the caller's reference; the one findRegistered added is dropped
        // next.
        HRESULT hr = classObject->QueryInterface(riid, ppv);
        classObject->Release();
        return hr;
    }
    com::ClassCreator create = nullptr;
    // Built-in classes answer only when the in-process server bit is asked for; registered objects
    // are matched for any context.
    if (dwClsContext & CLSCTX_INPROC_SERVER)
        create = Registry::instance().findBuiltIn(rclsid);
    if (!create)
        return REGDB_E_CLASSNOTREG;
    // A new factory per call starts with one reference; releasing it after QueryInterface leaves
    // the caller's reference, or deletes the factory at once when the query failed.
    auto* factory = new BuiltInFactory(create);
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
}

// Always true, so a namespace-scope bool initialiser can perform the registration.
bool com::addBuiltInClass(REFCLSID clsid, ClassCreator create) {
    Registry::instance().addBuiltIn(clsid, create);
    return true;
}

HRESULT com::createBuiltIn(REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Unlike CoCreateInstance, this needs no initialised COM on the calling thread.
    ClassCreator create = Registry::instance().findBuiltIn(clsid);
    return create ? create(riid, ppv) : REGDB_E_CLASSNOTREG;
}

HRESULT CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                              LPDWORD lpdwRegister) {
    if (!lpdwRegister || !pUnk)
        return E_INVALIDARG;
    // Registrations are process-wide and need no initialised thread, so that a test can
    // replace a class before the code under test initialises COM.
    *lpdwRegister = Registry::instance().add(rclsid, pUnk, dwClsContext, flags);
    return S_OK;
}

// Like registration, revocation works on any thread, with or without COM.
HRESULT CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = Registry::instance().remove(dwRegister);
    if (!object)
        return CO_E_OBJNOTREG;
    object->Release();
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                         LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!com::threadHasCom())
        return CO_E_NOTINITIALIZED;
    if (IUnknown* classObject = Registry::instance().findRegistered(rclsid, dwClsContext)) {
        IClassFactory* factory = nullptr;
        // A registered object must give IClassFactory; a query that succeeds yet yields NULL is
        // treated as E_NOINTERFACE.
        HRESULT hr =
            classObject->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&factory));
        classObject->Release();
        if (FAILED(hr) || !factory)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        hr = factory->CreateInstance(pUnkOuter, riid, ppv);
        factory->Release();
        return hr;
    }
    // The lookup comes before the outer-object test, so an unknown class reports
    // REGDB_E_CLASSNOTREG rather than CLASS_E_NOAGGREGATION.
    com::ClassCreator create = nullptr;
    if (dwClsContext & CLSCTX_INPROC_SERVER)
        create = Registry::instance().findBuiltIn(rclsid);
    if (!create)
        return REGDB_E_CLASSNOTREG;
    if (pUnkOuter)
        return CLASS_E_NOAGGREGATION;  // no platform class supports aggregation
    return create(riid, ppv);
}
