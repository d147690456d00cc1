// Replacement media-framework classes for the acquisition tests: a device enumerator over
// scripted devices, a filter graph, a capture graph builder, a stream configuration, a sample
// grabber and plain filters with pins. Registered with CoRegisterClassObject, they let a test
// fail any step of the graph build and see every call the controller makes, in order.
#pragma once

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "com/ComObject.h"
#include "dshow/DShow.h"

namespace fake {

struct Device {
    bool hasName = true;
    std::u16string name = u"Camera";
    bool storageFails = false;
    HRESULT bindResult = S_OK;
};

struct Size {
    LONG width, height;
    bool operator==(const Size&) const = default;
};

// One capability of the stream configuration.
struct Caps {
    HRESULT result = S_OK;  // of GetStreamCaps
    GUID formatType = FORMAT_VideoInfo;
    ULONG formatBytes = sizeof(VIDEOINFOHEADER);
};

class Filter;
class Graph;
class StreamConfig;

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
    // Filter graph
    bool graphHasMediaControl = true;
    int failAddFilterCall = 0;  // 1-based; 0: none fails
    // Sample grabber
    bool grabberHasInterface = true;
    HRESULT setMediaTypeResult = S_OK;
    // Capture graph builder
    HRESULT setFiltergraphResult = S_OK;
    HRESULT findInterleavedResult = E_NOINTERFACE;
    HRESULT findVideoResult = S_OK;
    bool insertFilterOnRender = false;  // RenderStream puts a filter between the two
    // Stream configuration
    HRESULT numberOfCapsResult = S_OK;
    int capsSize = sizeof(VIDEO_STREAM_CONFIG_CAPS);
    std::vector<Caps> caps = {Caps{}};
    HRESULT getFormatResult = S_OK;
    Size current = {640, 480};
    bool currentTopDown = false;  // the current format's biHeight is negative
    std::set<std::pair<LONG, LONG>> accepted = {{640, 480}};

    std::vector<std::string>
        log;  // "take 0", "bind 1", "release moniker 0", "SetFormat 800x600", ...
    std::vector<Size> requests;  // sizes given to SetFormat

    // Live objects made by the fakes (filters, pins, graph, ...): 0 after a clean teardown.
    int live = 0;
    Filter* capture = nullptr;  // the device's filter, while it lives
    Filter* grabber = nullptr;
    Graph* graph = nullptr;
    StreamConfig* config = nullptr;
    ISampleGrabberCB* callback = nullptr;  // as registered with the grabber
    LONG callbackWhich = -1;
    BOOL bufferSamples = FALSE;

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

// The replacements for the four classes the controller creates; a class's n-th creation
// (1-based, counted from the start) fails when its fail field is n.
struct Classes {
    explicit Classes(World& world);
    int failDevEnum = 0, failGraph = 0, failGrabber = 0, failBuilder = 0;
    int devEnums = 0, graphs = 0, grabbers = 0, builders = 0;  // created so far
    std::deque<Registration> registrations;
};

class Pin;

// A filter with pins; the grabber role adds ISampleGrabber.
class Filter : public com::ComObject<IBaseFilter, ISampleGrabber> {
public:
    enum class Role { Capture, Middle, Grabber };
    explicit Filter(Role role);
    ~Filter() override;

    Pin* input() const { return m_input; }
    Pin* output() const { return m_output; }
    bool inGraph = false;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT Stop() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Run(REFERENCE_TIME) override { return S_OK; }
    HRESULT GetState(DWORD, FILTER_STATE* s) override;
    HRESULT SetSyncSource(IReferenceClock*) override { return S_OK; }
    HRESULT GetSyncSource(IReferenceClock** c) override;
    HRESULT EnumPins(IEnumPins** ppEnum) override;
    HRESULT FindPin(LPCWSTR, IPin** p) override;
    HRESULT QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR) override;
    HRESULT QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }

    HRESULT SetOneShot(BOOL) override { return S_OK; }
    HRESULT SetMediaType(const AM_MEDIA_TYPE* type) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT SetBufferSamples(BOOL buffer) override;
    HRESULT GetCurrentBuffer(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT GetCurrentSample(IMediaSample**) override { return E_NOTIMPL; }
    HRESULT SetCallback(ISampleGrabberCB* callback, LONG which) override;

    Size connected{0, 0};  // the grabber's connection, set by RenderStream

private:
    Role m_role;
    Pin* m_input = nullptr;  // one reference each
    Pin* m_output = nullptr;
};

class Pin : public com::ComObject<IPin> {
public:
    Pin(Filter* owner, PIN_DIRECTION dir) : m_owner(owner), m_dir(dir) { World::Current().live++; }
    ~Pin() override;
    // Joins two pins (each holds the other); Disconnect on each breaks it.
    static void Join(Pin* out, Pin* in);
    IPin* peer() const { return m_peer; }
    bool failPinInfo = false;
    void Orphan() { m_owner = nullptr; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin** pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT QueryPinInfo(PIN_INFO* info) override;
    HRESULT QueryDirection(PIN_DIRECTION* dir) override;
    HRESULT QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT QueryAccept(const AM_MEDIA_TYPE*) override { return S_FALSE; }
    HRESULT EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
    HRESULT QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

private:
    Filter* m_owner;  // the owner holds the pin; the pin does not hold its owner
    PIN_DIRECTION m_dir;
    IPin* m_peer = nullptr;  // one reference while connected
};

class Graph : public com::ComObject<IGraphBuilder, IMediaControl> {
public:
    Graph();
    ~Graph() override;
    bool Holds(Filter* f) const;

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT RemoveFilter(IBaseFilter* filter) override;
    HRESULT EnumFilters(IEnumFilters**) override { return E_NOTIMPL; }
    HRESULT FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT Disconnect(IPin* pin) override;
    HRESULT SetDefaultSyncSource() override { return S_OK; }
    HRESULT Connect(IPin*, IPin*) override { return E_NOTIMPL; }
    HRESULT Render(IPin*) override { return E_NOTIMPL; }
    HRESULT RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT SetLogFile(DWORD_PTR) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    HRESULT Run() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    HRESULT GetState(LONG, OAFilterState* s) override;
    HRESULT StopWhenReady() override { return S_OK; }

    std::vector<std::u16string> names;  // as added

private:
    std::vector<IBaseFilter*> m_filters;  // one reference each
    int m_addCalls = 0;
};

class StreamConfig : public com::ComObject<IAMStreamConfig> {
public:
    StreamConfig();
    ~StreamConfig() override;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    HRESULT SetFormat(AM_MEDIA_TYPE* pmt) override;
    HRESULT GetFormat(AM_MEDIA_TYPE** ppmt) override;
    HRESULT GetNumberOfCapabilities(int* count, int* size) override;
    HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** ppmt, BYTE* scc) override;
};

// A task-allocated media type with a VIDEOINFOHEADER of the size given (as a driver hands out).
AM_MEDIA_TYPE* NewVideoType(const GUID& formatType, ULONG formatBytes, LONG width, LONG height);

}  // namespace fake
