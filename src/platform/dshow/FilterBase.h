// Common part of the platform's filters: identity, state changes, pins, graph membership.
// State changes come from the graph's thread; the state is read by the streaming thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "Enumerators.h"
#include "Pins.h"
#include "com/ComObject.h"

namespace dshow {

template <class... Extra>
class BaseFilter : public com::ComObject<IBaseFilter, Extra...> {
public:
    explicit BaseFilter(const CLSID& clsid) : m_clsid(clsid) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IMediaFilter ||
            riid == IID_IBaseFilter)
            return this->template handOut<IBaseFilter>(ppv);
        return queryExtra(riid, ppv);
    }

    HRESULT GetClassID(CLSID* clsid) override {
        if (!clsid)
            return E_POINTER;
        *clsid = m_clsid;
        return S_OK;
    }

    HRESULT Stop() override {
        std::lock_guard lock(m_stateLock);
        if (m_state.load() != State_Stopped)
            onStop();
        m_state.store(State_Stopped, std::memory_order_release);
        return S_OK;
    }
    HRESULT Pause() override {
        std::lock_guard lock(m_stateLock);
        return pauseLocked();
    }
    HRESULT Run(REFERENCE_TIME) override {
        std::lock_guard lock(m_stateLock);
        if (m_state.load() == State_Running)
            return S_OK;
        HRESULT hr = pauseLocked();
        if (FAILED(hr))
            return hr;
        // Running before the work starts: a sample arriving at once is accepted.
        m_state.store(State_Running, std::memory_order_release);
        hr = onRun();
        if (FAILED(hr))
            m_state.store(State_Paused, std::memory_order_release);
        return hr;
    }
    HRESULT GetState(DWORD, FILTER_STATE* state) override {
        if (!state)
            return E_POINTER;
        *state = m_state.load(std::memory_order_acquire);
        return S_OK;
    }
    HRESULT SetSyncSource(IReferenceClock*) override { return S_OK; }
    HRESULT GetSyncSource(IReferenceClock** clock) override {
        if (!clock)
            return E_POINTER;
        *clock = nullptr;
        return S_OK;
    }

    HRESULT EnumPins(IEnumPins** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        std::vector<IPin*> list;
        for (BasePin* pin : pins())
            list.push_back(pin);
        *ppEnum = new SnapshotEnum<IEnumPins, IPin>(IID_IEnumPins, list);
        return S_OK;
    }
    HRESULT FindPin(LPCWSTR id, IPin** ppPin) override {
        if (!id || !ppPin)
            return E_POINTER;
        *ppPin = nullptr;
        for (BasePin* pin : pins()) {
            if (pin->name() == id) {
                *ppPin = pin;
                pin->AddRef();
                return S_OK;
            }
        }
        return VFW_E_NOT_FOUND;
    }
    HRESULT QueryFilterInfo(FILTER_INFO* info) override {
        if (!info)
            return E_POINTER;
        std::lock_guard lock(m_stateLock);
        copyName(info->achName, MAX_FILTER_NAME, m_name);
        info->pGraph = m_graph;
        if (m_graph)
            m_graph->AddRef();
        return S_OK;
    }
    HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override {
        std::lock_guard lock(m_stateLock);
        m_graph = graph;  // no reference: the graph holds the filter
        m_name = (graph && name) ? std::u16string(name) : std::u16string();
        return S_OK;
    }
    HRESULT QueryVendorInfo(LPWSTR* info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }

protected:
    virtual std::vector<BasePin*> pins() = 0;
    virtual HRESULT queryExtra(REFIID, void**) { return E_NOINTERFACE; }
    // Called with the state lock held, before the new state is visible (run: after).
    virtual HRESULT onPause() { return S_OK; }
    virtual HRESULT onRun() { return S_OK; }
    virtual void onStop() {}

    IBaseFilter* self() { return this; }
    // The graph the filter is in (no reference), or NULL; only from the on... hooks, which
    // hold the state lock.
    IFilterGraph* graphLocked() { return m_graph; }

    std::atomic<FILTER_STATE> m_state{State_Stopped};

private:
    HRESULT pauseLocked() {
        HRESULT hr = onPause();
        if (SUCCEEDED(hr))
            m_state.store(State_Paused, std::memory_order_release);
        return hr;
    }

    const CLSID m_clsid;
    std::mutex m_stateLock;
    IFilterGraph* m_graph = nullptr;  // guarded by m_stateLock
    std::u16string m_name;            // guarded by m_stateLock
};

}  // namespace dshow
