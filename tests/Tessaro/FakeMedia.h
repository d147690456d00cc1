// Media-framework classes for the acquisition tests. The device listing runs over a scripted
// device enumerator (namespace fake). The capture graph runs over the platform's own classes
// with a fake capture source, and the proxies of namespace proxy wrap a real object so that
// one chosen call fails with the code a real failure gives, or so that a test sees the calls
// made on it. Each is registered with CoRegisterClassObject.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestClasses.h"
#include "com/ComObject.h"
#include "dshow/DShow.h"

namespace fake {

struct Device {
    bool hasName = true;
    std::u16string name = u"Camera";
    bool storageFails = false;
};

// What the fakes do and what they saw. One per test; the fakes reach it through Current().
struct World {
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    static World& Current();

    // Device enumerator
    HRESULT classEnumResult = S_OK;
    std::vector<Device> devices = {Device{}};
    std::vector<std::string> log;  // "take 0", "release 0", ...

    // Live objects made by the fakes: 0 once every reference has been released.
    int live = 0;

private:
    World* m_outer;
};

// A class factory; create() answers CreateInstance.
class Factory : public com::ComObject<IClassFactory> {
public:
    explicit Factory(std::function<HRESULT(REFIID, void**)> create) : m_create(std::move(create)) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    std::function<HRESULT(REFIID, void**)> m_create;
};

// Registers a class factory for the length of its life.
class Registration {
public:
    Registration(const CLSID& clsid, std::function<HRESULT(REFIID, void**)> create);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    DWORD m_cookie = 0;
};

// The replacement device enumerator; its n-th creation (1-based, counted from the start)
// fails when failDevEnum is n.
struct Classes {
    explicit Classes(World& world);
    int failDevEnum = 0;
    int devEnums = 0;  // created so far
    std::deque<Registration> registrations;
};

}  // namespace fake

namespace proxy {

using Log = std::shared_ptr<std::vector<std::string>>;

// The platform's device enumerator over sources, watched: each moniker taken ("take N"), bound
// ("bind N") and let go ("release N"), N counted from 0, goes to log.
struct DeviceFaults {
    HRESULT classEnumerator = S_OK;  // CreateClassEnumerator fails with it
    int refuseBind = -1;             // the moniker whose BindToObject fails
    Creator bindInstead;             // what every moniker binds to instead of its device
    Log log = std::make_shared<std::vector<std::string>>();
};
Creator devices(std::vector<std::shared_ptr<CaptureSource>> sources, DeviceFaults faults);

// The platform's Sample Grabber, refusing every media type with hr.
Creator grabberRefusingTypes(HRESULT hr);

// Answers of a driver's stream configuration, laid over the real one's.
struct ConfigFaults {
    HRESULT capabilityCount = S_OK;  // GetNumberOfCapabilities fails with it
    int capsCount = -1;              // the count reported; -1: the real one
    int capsSize = 0;                // the structure size reported; 0: the real one
    HRESULT streamCaps = S_OK;       // GetStreamCaps fails with it
    GUID formatType = GUID_NULL;     // the capabilities' format type; GUID_NULL: the real one
    int formatBytes = -1;            // the capabilities' format block cut short; 0: none
    HRESULT currentFormat = S_OK;    // GetFormat fails with it
    bool currentTopDown = false;     // the current format's biHeight is negative
    // Every SetFormat: "WxH" and "ok" or "refused".
    Log requests = std::make_shared<std::vector<std::string>>();
};
// For BuilderFaults::wrapConfig: the real configuration under faults.
std::function<IAMStreamConfig*(IAMStreamConfig*)> config(ConfigFaults faults);

}  // namespace proxy
