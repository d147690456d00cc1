// Replacement classes for tests: any class registered for the length of a scope, and
// proxies that fail one chosen call of a real object.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/ComObject.h"
#include "dshow/CaptureDevices.h"

using Creator = std::function<HRESULT(REFIID riid, void** ppv)>;

// A creator that always fails with hr.
Creator failWith(HRESULT hr);
// A creator handing out the platform's own object of clsid (the class as it was before).
Creator platformClass(REFCLSID clsid);

// Replaces a class with creator while in scope (CoRegisterClassObject / CoRevokeClassObject).
class ClassOverride {
public:
    ClassOverride(REFCLSID clsid, Creator creator, DWORD context = CLSCTX_ALL);
    ~ClassOverride();
    ClassOverride(const ClassOverride&) = delete;
    ClassOverride& operator=(const ClassOverride&) = delete;

private:
    DWORD m_cookie = 0;
};

// A filter graph that forwards to a real one, optionally without IMediaControl or refusing
// to add the filter of one name.
struct GraphFaults {
    bool hideMediaControl = false;
    std::u16string refuseName;
};
Creator graphProxy(GraphFaults faults);

// A capture graph builder that forwards to a real one, optionally refusing SetFiltergraph or
// finding a stream configuration whose calls all fail.
struct BuilderFaults {
    bool refuseGraph = false;
    bool failingStreamConfig = false;
};
Creator builderProxy(BuilderFaults faults);

// A device enumerator over sources (CLSID_SystemDeviceEnum replacement).
Creator devicesOf(std::vector<std::shared_ptr<CaptureSource>> sources);
// A device enumerator over monikers whose BindToObject makes objects with the given creators
// and whose storage cannot be bound.
Creator devicesBindingTo(std::vector<Creator> binders);

// A filter with a sample grabber interface whose SetMediaType fails.
Creator refusingGrabber();
