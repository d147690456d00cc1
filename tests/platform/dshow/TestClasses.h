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
// to add the filter of one name (with the code of a graph out of memory). With a log, it
// notes each Disconnect ("disconnect NAME", the name of the pin's filter) and RemoveFilter
// ("remove NAME").
struct GraphFaults {
    bool hideMediaControl = false;
    std::u16string refuseName;
    std::shared_ptr<std::vector<std::string>> log;
};
Creator graphProxy(GraphFaults faults);

// A capture graph builder that forwards to a real one, optionally refusing SetFiltergraph
// (as a builder that already has a graph does), finding no stream configuration through
// MEDIATYPE_Video, or handing out the real stream configuration through wrapConfig.
struct BuilderFaults {
    bool refuseGraph = false;
    bool noVideoConfig = false;
    // Takes the real configuration's reference and gives the one to hand out.
    std::function<IAMStreamConfig*(IAMStreamConfig* real)> wrapConfig;
};
Creator builderProxy(BuilderFaults faults);

// A device enumerator over sources (CLSID_SystemDeviceEnum replacement).
Creator devicesOf(std::vector<std::shared_ptr<CaptureSource>> sources);
