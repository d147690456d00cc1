// Movable global-memory blocks. Every handle is checked against a registry, so a freed or
// unknown handle is refused without touching memory.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "kernel/WinKernel.h"

namespace {

struct Block {
    void* data = nullptr;
    SIZE_T size = 0;
    UINT lockCount = 0;
};

struct Registry {
    std::mutex lock;
    std::unordered_map<HGLOBAL, Block> blocks;  // guarded by lock
};

Registry& registry() {
    static Registry* instance = new Registry;  // never destroyed: usable from static destructors
    return *instance;
}

// A handle is an address that is never the block's data address.
uintptr_t g_nextHandle = 0x10000;

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    void* data = std::malloc(bytes ? bytes : 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (flags & GMEM_ZEROINIT)
        std::memset(data, 0, bytes);
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    g_nextHandle += 16;
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(g_nextHandle);
    r.blocks.emplace(handle, Block{data, bytes, 0});
    return handle;
}

LPVOID GlobalLock(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.blocks.find(mem);
    if (it == r.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (it->second.lockCount < GMEM_LOCKCOUNT)
        ++it->second.lockCount;
    return it->second.data;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.blocks.find(mem);
    if (it == r.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second.lockCount == 0) {
        SetLastError(ERROR_SUCCESS);  // the platform's "not locked" answer
        return FALSE;
    }
    --it->second.lockCount;
    if (it->second.lockCount == 0)
        SetLastError(ERROR_SUCCESS);
    return it->second.lockCount != 0;
}

UINT GlobalFlags(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.blocks.find(mem);
    if (it == r.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return GMEM_INVALID_HANDLE;
    }
    return it->second.lockCount & GMEM_LOCKCOUNT;
}

SIZE_T GlobalSize(HGLOBAL mem) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.blocks.find(mem);
    return it == r.blocks.end() ? 0 : it->second.size;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem)
        return nullptr;
    void* data = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.blocks.find(mem);
        if (it == r.blocks.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return mem;
        }
        data = it->second.data;
        r.blocks.erase(it);
    }
    std::free(data);
    return nullptr;
}
