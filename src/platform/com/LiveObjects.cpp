/*
 * Counts the live ComObject instances of the process: each constructor raises the count, each
 * destructor lowers it, and tests read it.
 */
#include <atomic>

#include "com/ComObject.h"

namespace com {
namespace {
std::atomic<LONG> g_live{0};
}

LONG liveObjectCount() {
    return g_live.load(std::memory_order_acquire);
}

namespace detail {
void objectCreated() {
    g_live.fetch_add(1, std::memory_order_relaxed);
}
void objectDestroyed() {
    g_live.fetch_sub(1, std::memory_order_acq_rel);
}
}  // namespace detail
}  // namespace com
