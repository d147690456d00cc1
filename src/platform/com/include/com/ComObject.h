// Building blocks for COM objects written in C++ on this platform: an exact atomic reference
// count with a process-wide count of live objects (tests check that every object is freed),
// and an owning interface pointer.
#pragma once

#include <atomic>
#include <utility>

#include "com/Com.h"

namespace com {

// Objects derived from ComObject that are alive now. Any thread.
LONG liveObjectCount();

namespace detail {
void objectCreated();
void objectDestroyed();
}  // namespace detail

// Base of an object implementing Interfaces (each derived from IUnknown). The count starts
// at 1, held by the creator; the last Release deletes the object. The derived class answers
// QueryInterface itself.
template <class... Interfaces>
class ComObject : public Interfaces... {
public:
    ComObject() { detail::objectCreated(); }
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    ULONG AddRef() override { return m_refs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~ComObject() { detail::objectDestroyed(); }

    // True while one reference is left, the holder's own. With acquire ordering: whatever
    // another holder did before its last Release happened before this returns true.
    bool soleReference() const { return m_refs.load(std::memory_order_acquire) == 1; }

    // Hands out this object as interface I: *ppv set and one reference added.
    template <class I>
    HRESULT handOut(void** ppv) {
        *ppv = static_cast<I*>(this);
        AddRef();
        return S_OK;
    }

    // The whole QueryInterface of an object with one interface I (identified by iid).
    template <class I>
    HRESULT queryOnly(REFIID riid, void** ppv, const IID& iid) {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == iid)
            return handOut<I>(ppv);
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> m_refs{1};
};

// Owns one reference to an interface; releases it when reset or destroyed.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes over a reference the caller already holds.
    static ComPtr attach(T* p) {
        ComPtr r;
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static ComPtr share(T* p) {
        if (p)
            p->AddRef();
        return attach(p);
    }
    ComPtr(const ComPtr& o) : m_p(o.m_p) {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(ComPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~ComPtr() { reset(); }

    void reset() {
        if (T* p = std::exchange(m_p, nullptr))
            p->Release();
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Releases what is held and gives the slot to a call that stores a new reference.
    T** put() {
        reset();
        return &m_p;
    }
    void** putVoid() { return reinterpret_cast<void**>(put()); }
    // Gives the reference away (for an out parameter).
    T* detach() { return std::exchange(m_p, nullptr); }

private:
    T* m_p = nullptr;
};

// A class's creator behind CoCreateInstance: a new T (holding its first reference) asked for
// riid; the object goes at once when it has no such interface.
template <class T>
HRESULT createObject(REFIID riid, void** ppv) {
    T* object = new T;
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

}  // namespace com
