// A handle table: handle values to the objects they own. A handle is a number, never a
// pointer: a stale or made-up one is looked up and refused, never dereferenced. Handles step
// by 4 from the first and are never reused.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>

namespace kernel {

// Owned is std::unique_ptr<T> (lookups lend a pointer) or std::shared_ptr<T> (lookups share
// the object). Every member may be called from any thread.
template <class Owned>
class ObjectTable {
    static constexpr bool Shared =
        std::is_same_v<Owned, std::shared_ptr<typename Owned::element_type>>;

public:
    explicit ObjectTable(uintptr_t firstHandle) : m_next(firstHandle) {}
    ObjectTable(const ObjectTable&) = delete;
    ObjectTable& operator=(const ObjectTable&) = delete;

    // Takes object under a new handle; named(object, handle) runs first, under the lock, so
    // that no lookup sees the object before it knows its handle.
    template <class Named>
    uintptr_t add(Owned object, Named&& named) {
        std::lock_guard guard(m_lock);
        const uintptr_t handle = m_next;
        m_next += 4;
        named(*object, handle);
        m_objects.emplace(handle, std::move(object));
        return handle;
    }
    uintptr_t add(Owned object) {
        return add(std::move(object), [](auto&, uintptr_t) {});
    }

    // The object behind handle, or null for an unknown or removed handle. A lent pointer is
    // valid until the handle is removed.
    auto find(uintptr_t handle) const {
        std::lock_guard guard(m_lock);
        const auto it = m_objects.find(handle);
        if constexpr (Shared)
            return it == m_objects.end() ? Owned{} : it->second;
        else
            return it == m_objects.end() ? nullptr : it->second.get();
    }

    // Takes the object out of the table, null for an unknown handle; removed() runs under the
    // lock once it is out. The caller releases the object, outside the lock.
    template <class Removed>
    Owned remove(uintptr_t handle, Removed&& removed) {
        std::lock_guard guard(m_lock);
        const auto it = m_objects.find(handle);
        if (it == m_objects.end())
            return nullptr;
        Owned object = std::move(it->second);
        m_objects.erase(it);
        removed();
        return object;
    }
    Owned remove(uintptr_t handle) {
        return remove(handle, [] {});
    }

private:
    mutable std::mutex m_lock;
    std::unordered_map<uintptr_t, Owned> m_objects;  // guarded by m_lock
    uintptr_t m_next;                                // guarded by m_lock
};

}  // namespace kernel
