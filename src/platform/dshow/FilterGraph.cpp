// The filter graph: holds the filters by name, connects their pins, and changes the state
// of all of them together: sinks before sources on the way up, sources first on the way
// down, so that a source never feeds a stopped filter and Stop returns only after every
// source's streaming thread has left the graph.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Enumerators.h"
#include "MediaClasses.h"
#include "Pins.h"
#include "com/ComObject.h"
#include "user/User.h"

namespace dshow {
namespace {

// Calls f on each pin of the filter and releases the pin right after, so f must AddRef any pin it
// keeps. If EnumPins fails, f is never called.
template <class F>
void forEachPin(IBaseFilter* filter, F&& f) {
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)) || !pins)
        return;
    IPin* pin = nullptr;
    // Pins are fetched one at a time with a null count, which the enumerator allows only for a
    // count of 1. The loop ends on S_FALSE.
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        f(pin);
        pin->Release();
    }
    pins->Release();
}

// True when any pin reports PINDIR_INPUT. Pins whose direction query fails are ignored. The graph
// uses this to class each filter as a sink or a source.
bool hasInputPin(IBaseFilter* filter) {
    bool found = false;
    forEachPin(filter, [&](IPin* pin) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT)
            found = true;
    });
    return found;
}

void disconnectPins(IBaseFilter* filter) {
    forEachPin(filter, [](IPin* pin) {
        IPin* peer = nullptr;
        // A connected pin's peer is disconnected too, so neither end still points at the other. An
        // unconnected pin goes straight to its own Disconnect.
        if (pin->ConnectedTo(&peer) == S_OK && peer) {
            peer->Disconnect();
            peer->Release();
        }
        pin->Disconnect();
    });
}

// One object serves four interfaces. m_lock guards the filter list and the state, m_stateChange
// orders Run, Pause and Stop, and m_eventLock guards the event queue and the notify window.
class FilterGraph final
    : public com::ComObject<IGraphBuilder, IMediaControl, IMediaEventEx, IMediaEventSink> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        // IGraphBuilder extends IFilterGraph, so IUnknown, IFilterGraph and IGraphBuilder all get
        // the same pointer.
        if (riid == IID_IUnknown || riid == IID_IFilterGraph || riid == IID_IGraphBuilder)
            return handOut<IGraphBuilder>(ppv);
        if (riid == IID_IMediaControl)
            return handOut<IMediaControl>(ppv);
        // IMediaEventEx extends IMediaEvent, so one pointer serves both.
        if (riid == IID_IMediaEvent || riid == IID_IMediaEventEx)
            return handOut<IMediaEventEx>(ppv);
        if (riid == IID_IMediaEventSink)
            return handOut<IMediaEventSink>(ppv);
        return E_NOINTERFACE;
    }

    // IFilterGraph
    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR pName) override {
        if (!filter)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        // A filter that is already in the graph is refused, not added again under a new name.
        if (find(filter) != m_filters.end())
            return E_INVALIDARG;
        std::u16string base = pName ? std::u16string(pName) : std::u16string(u"Filter");
        std::u16string name = base;
        // Finds a free name. If "Filter" is taken, "Filter 0001" is tried, then "Filter 0002", and
        // so on.
        for (int n = 1; findByName(name) != m_filters.end(); ++n)
            name = base + u" " + fourDigits(n);
        // The filter joins before it is referenced and listed, so a filter that refuses to join
        // leaves nothing to undo.
        HRESULT hr = filter->JoinFilterGraph(this, name.c_str());
        if (FAILED(hr))
            return hr;
        filter->AddRef();
        m_filters.push_back({filter, name});
        // VFW_S_DUPLICATE_NAME is a success code that tells the caller the filter got a different
        // name from the one it asked for.
        return name == base ? S_OK : VFW_S_DUPLICATE_NAME;
    }
    HRESULT RemoveFilter(IBaseFilter* filter) override {
        if (!filter)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        auto it = find(filter);
        if (it == m_filters.end())
            return VFW_E_NOT_FOUND;
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;  // its neighbours may be streaming into it
        // The pins are disconnected first so that no remaining filter stays connected to this one.
        // The list entry's reference keeps the filter alive until the Release below.
        disconnectPins(filter);
        filter->JoinFilterGraph(nullptr, nullptr);
        m_filters.erase(it);
        filter->Release();
        return S_OK;
    }
    HRESULT EnumFilters(IEnumFilters** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        // The enumerator takes its own reference to each filter, so later AddFilter or
        // RemoveFilter calls do not change an enumeration that is already running.
        std::vector<IBaseFilter*> list;
        for (const Entry& e : m_filters)
            list.push_back(e.filter);
        *ppEnum = new SnapshotEnum<IEnumFilters, IBaseFilter>(IID_IEnumFilters, list);
        return S_OK;
    }
    HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override {
        if (!pName || !ppFilter)
            return E_POINTER;
        *ppFilter = nullptr;
        std::lock_guard lock(m_lock);
        // Names are compared exactly, so "filter" does not find "Filter".
        auto it = findByName(pName);
        if (it == m_filters.end())
            return VFW_E_NOT_FOUND;
        *ppFilter = it->filter;
        it->filter->AddRef();
        return S_OK;
    }
    HRESULT ConnectDirect(IPin* out, IPin* in, const AM_MEDIA_TYPE* pmt) override {
        if (!out || !in)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        // Connections change only while the graph is stopped, so no streaming thread can be using
        // the pins.
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        if (!inGraph(out) || !inGraph(in))
            return VFW_E_NOT_IN_GRAPH;
        PIN_DIRECTION direction;
        // Only the output pin's direction is checked here. The input side is left to out->Connect.
        if (FAILED(out->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
            return VFW_E_INVALID_DIRECTION;
        // The pin's result is returned unchanged. Connect maps VFW_E_NO_ACCEPTABLE_TYPES itself.
        return out->Connect(in, pmt);
    }
    HRESULT Reconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT Disconnect(IPin* pin) override {
        if (!pin)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
        return pin->Disconnect();
    }
    HRESULT SetDefaultSyncSource() override { return S_OK; }

    // IGraphBuilder
    HRESULT Connect(IPin* out, IPin* in) override {
        // Runs ConnectDirect's checks with no media type, so the pins agree on a type between
        // themselves.
        HRESULT hr = ConnectDirect(out, in, nullptr);
        // No converting filters exist, so there is nothing to insert between the pins.
        return hr == VFW_E_NO_ACCEPTABLE_TYPES ? VFW_E_CANNOT_CONNECT : hr;
    }
    HRESULT Render(IPin* out) override {
        if (!out)
            return E_POINTER;
        // The lock is held across the nested AddFilter, ConnectDirect and RemoveFilter calls.
        // m_lock is recursive, so each of those can take it again.
        std::lock_guard lock(m_lock);
        IBaseFilter* renderer = nullptr;
        HRESULT hr = CoCreateInstance(CLSID_NullRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IBaseFilter, reinterpret_cast<void**>(&renderer));
        if (FAILED(hr))
            return VFW_E_CANNOT_RENDER;
        IPin* in = nullptr;
        // Only an exact S_OK from ConnectDirect counts as rendered. A failure in any step
        // short-circuits the remaining steps.
        if (SUCCEEDED(AddFilter(renderer, u"Null Renderer")) &&
            SUCCEEDED(renderer->FindPin(u"In", &in)) && ConnectDirect(out, in, nullptr) == S_OK) {
            hr = S_OK;
        } else {
            // If AddFilter itself failed, RemoveFilter finds nothing and returns VFW_E_NOT_FOUND,
            // and that result is ignored.
            RemoveFilter(renderer);
            hr = VFW_E_CANNOT_RENDER;
        }
        if (in)
            in->Release();
        // This drops the creation reference. On success, the graph's list entry keeps the renderer
        // alive.
        renderer->Release();
        return hr;
    }
    HRESULT RenderFile(LPCWSTR, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** ppFilter) override {
        if (ppFilter)
            *ppFilter = nullptr;
        return E_NOTIMPL;
    }
    HRESULT SetLogFile(DWORD_PTR) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // IMediaControl
    HRESULT Run() override { return changeState(State_Running); }
    HRESULT Pause() override { return changeState(State_Paused); }
    // Stop does not check for an already stopped graph. It always calls Stop on every filter and
    // sets the state to Stopped.
    HRESULT Stop() override {
        std::lock_guard change(m_stateChange);
        // The list is taken sinks first, and stopFilters walks it backwards, so sources stop
        // first.
        stopFilters(sinksFirst());
        return S_OK;
    }
    HRESULT GetState(LONG, OAFilterState* pfs) override {
        if (!pfs)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        *pfs = m_state;
        return S_OK;
    }
    // Stops at once rather than waiting for any pending data.
    HRESULT StopWhenReady() override { return Stop(); }

    // IMediaEvent, IMediaEventSink: own lock, so that a streaming thread can report while
    // Stop waits for it.
    HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG msTimeout) override {
        if (!code || !param1 || !param2)
            return E_POINTER;
        std::unique_lock lock(m_eventLock);
        // The predicate guards against spurious wakeups, and it returns right away when events
        // were queued before the call.
        auto pending = [this] { return !m_events.empty(); };
        // A negative timeout waits until an event arrives. Otherwise the call returns E_ABORT if
        // none arrives in time, and a timeout of 0 just polls.
        if (msTimeout < 0)
            m_eventAdded.wait(lock, pending);
        else if (!m_eventAdded.wait_for(lock, std::chrono::milliseconds(msTimeout), pending))
            return E_ABORT;
        *code = m_events.front().code;
        *param1 = m_events.front().param1;
        *param2 = m_events.front().param2;
        m_events.pop_front();
        return S_OK;
    }
    HRESULT FreeEventParams(LONG, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
        {
            std::lock_guard lock(m_eventLock);
            // The event is queued and the window message posted under one lock, so each event
            // posts at most one message to the window set at that moment.
            m_events.push_back({code, param1, param2});
            postNotification();
        }
        // Waiters are woken after the lock is released, so a woken GetEvent does not block on it
        // straight away.
        m_eventAdded.notify_all();
        return S_OK;
    }

    // IMediaEventEx
    HRESULT SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) override {
        const HWND window = reinterpret_cast<HWND>(hwnd);
        // A null window is allowed and turns notification off. A non-null one must be a live
        // window.
        if (window && !IsWindow(window))
            return E_INVALIDARG;
        std::lock_guard lock(m_eventLock);
        m_notify = {window, static_cast<UINT>(lMsg), lInstanceData};
        // If events are already waiting, one message is posted at once so the new window learns of
        // them.
        if (!m_events.empty())
            postNotification();
        return S_OK;
    }

private:
    // One listed filter and its unique name. The graph holds exactly one reference per entry.
    struct Entry {
        IBaseFilter* filter;  // one reference
        std::u16string name;
    };

    // Every filter is stopped first, then every pin is disconnected, and only then does each
    // filter leave the graph and get released.
    ~FilterGraph() override {
        stopFilters(sinksFirst());
        for (Entry& e : m_filters)
            disconnectPins(e.filter);
        for (Entry& e : m_filters) {
            e.filter->JoinFilterGraph(nullptr, nullptr);
            e.filter->Release();
        }
    }

    // Zero-padded to four digits: 7 gives "0007" and 42 gives "0042". Only the last four digits
    // are kept, so 12345 gives "2345".
    static std::u16string fourDigits(int n) {
        std::u16string s;
        for (int i = 0; i < 4; ++i, n /= 10)
            s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        return s;
    }

    std::vector<Entry>::iterator find(IBaseFilter* filter) {
        for (auto it = m_filters.begin(); it != m_filters.end(); ++it)
            if (it->filter == filter)
                return it;
        return m_filters.end();
    }
    std::vector<Entry>::iterator findByName(const std::u16string& name) {
        for (auto it = m_filters.begin(); it != m_filters.end(); ++it)
            if (it->name == name)
                return it;
        return m_filters.end();
    }
    // QueryPinInfo returns pFilter with a reference, which is released below whether or not the
    // filter is found.
    bool inGraph(IPin* pin) {
        PIN_INFO info{};
        if (FAILED(pin->QueryPinInfo(&info)))
            return false;
        bool found = info.pFilter && find(info.pFilter) != m_filters.end();
        if (info.pFilter)
            info.pFilter->Release();
        return found;
    }

    // Filters with inputs before the sources that feed them.
    std::vector<IBaseFilter*> orderedSinksFirst() {
        // The order comes from pin direction only, not from connections. For a list of [Source,
        // Renderer, Transform], the result is [Renderer, Transform, Source].
        std::vector<IBaseFilter*> sinks, sources;
        for (const Entry& e : m_filters)
            (hasInputPin(e.filter) ? sinks : sources).push_back(e.filter);
        sinks.insert(sinks.end(), sources.begin(), sources.end());
        return sinks;
    }

    using FilterRefs = std::vector<com::ComPtr<IBaseFilter>>;

    // The filters sinks first, each held while its state changes outside m_lock: a filter's
    // Stop and Pause return only after its streaming thread has left, and that thread may call
    // into the graph on its way out.
    FilterRefs sinksFirst() {
        std::lock_guard lock(m_lock);
        FilterRefs refs;
        for (IBaseFilter* filter : orderedSinksFirst())
            refs.push_back(com::ComPtr<IBaseFilter>::share(filter));
        return refs;
    }

    // Sinks first, so that no source feeds a filter that is not ready; a failure stops all.
    HRESULT changeState(FILTER_STATE target) {
        std::lock_guard change(m_stateChange);
        {
            std::lock_guard lock(m_lock);
            // If the graph is already in the target state, no filter is called.
            if (m_state == target)
                return S_OK;
        }
        // The snapshot is taken and the filters are called outside m_lock. Only m_stateChange is
        // held, so streaming threads can still call into the graph.
        const FilterRefs order = sinksFirst();
        for (const auto& filter : order) {
            // For Running, each filter's own Run is expected to pause first when needed, as
            // BaseFilter::Run does. The start time passed is 0.
            const HRESULT hr = target == State_Running ? filter->Run(0) : filter->Pause();
            if (FAILED(hr)) {
                // A failure stops every filter in the snapshot, including those that never
                // changed, and leaves the graph Stopped rather than in its previous state.
                stopFilters(order);
                return hr;
            }
        }
        std::lock_guard lock(m_lock);
        // The state is set only after every filter has succeeded, so GetState reports the old
        // state while a change is in progress.
        m_state = target;
        return S_OK;
    }

    // Sources first: each returns only after its streaming thread has stopped.
    void stopFilters(const FilterRefs& sinksFirst) {
        // Walking the sinks-first list in reverse gives sources first.
        for (auto it = sinksFirst.rbegin(); it != sinksFirst.rend(); ++it)
            (*it)->Stop();
        std::lock_guard lock(m_lock);
        m_state = State_Stopped;
    }

    // Caller holds m_eventLock.
    void postNotification() {
        // Without a window, events still wait in the queue for GetEvent. wParam is 0 and lParam
        // carries the instance data given to SetNotifyWindow.
        if (m_notify.window)
            PostMessageA(m_notify.window, m_notify.message, 0, m_notify.instance);
    }

    std::mutex m_stateChange;      // serialises Run, Pause and Stop; no streaming thread takes it
    std::recursive_mutex m_lock;   // graph calls may nest (Render adds and connects)
    std::vector<Entry> m_filters;  // guarded by m_lock
    FILTER_STATE m_state = State_Stopped;  // guarded by m_lock

    struct Event {
        LONG code;
        LONG_PTR param1, param2;
    };
    std::mutex m_eventLock;
    // Signalled by Notify. GetEvent waits on it with m_eventLock.
    std::condition_variable m_eventAdded;
    std::deque<Event> m_events;  // guarded by m_eventLock
    struct NotifyWindow {
        HWND window = nullptr;
        UINT message = 0;
        LONG_PTR instance = 0;
    };
    NotifyWindow m_notify;  // guarded by m_eventLock
};

}  // namespace

// MediaClasses.cpp registers this creator for CLSID_FilterGraph. The new graph starts Stopped with
// no filters.
HRESULT createFilterGraph(REFIID riid, void** ppv) {
    return com::createObject<FilterGraph>(riid, ppv);
}

}  // namespace dshow
