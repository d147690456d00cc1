/*
 * Sets up and tears down the library's process-wide state: the current directory, the executable's
 * INI path, the drawing scale, a time-stamp counter rate, and the one overlay reached through
 * g_pOverlay. RovUtilInitialize runs these steps in this order and may be called again.
 * RovUtilTerminate releases the overlay only after an initialisation that succeeded.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "DrawScale.h"
#include "Overlay.h"
#include "RovUtil/RovUtil.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#else
#include <chrono>
#endif

COverlay* g_pOverlay = nullptr;

namespace {

bool g_initialised = false;
bool g_pathsTaken = false;
char g_currentDir[MAX_PATH];
char g_moduleIniPath[MAX_PATH];
// Zero until UtilCalibrateTsc has run.
uint64_t g_tscTicksPerMs = 0;

uint64_t readTimeStampCounter() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
#endif
}

// The current directory and "<executable without its extension>.ini", taken once per process.
void UtilInitPaths() {
    if (g_pathsTaken)
        return;
    // The flag is set before the work, so later calls return at once.
    g_pathsTaken = true;
    GetFullPathNameA(".", sizeof g_currentDir, g_currentDir, nullptr);
    char module[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, module, sizeof module);
    if (char* dot = strrchr(module, '.'))
        *dot = '\0';
    snprintf(g_moduleIniPath, sizeof g_moduleIniPath, "%s.ini", module);
}

// Time-stamp counter ticks per tick-count millisecond: five samples of at least 200 ms each,
// the largest and the smallest dropped.
void UtilCalibrateTsc() {
    const int Samples = 5;
    uint64_t sample[Samples];
    for (int i = 0; i < Samples; ++i) {
        uint64_t counterStart = readTimeStampCounter();
        DWORD tickStart = GetTickCount();
        DWORD elapsed;
        do {
            // Unsigned subtraction keeps elapsed right across a wrap of the tick count. Waiting
            // for at least 200 ms also keeps the divisor below from being zero.
            elapsed = GetTickCount() - tickStart;
        } while (elapsed < 200);
        sample[i] = (readTimeStampCounter() - counterStart) / elapsed;
    }
    int largest = 0, smallest = 0;
    for (int i = 1; i < Samples; ++i) {
        if (sample[i] > sample[largest])
            largest = i;
        if (sample[i] < sample[smallest])
            smallest = i;
    }
    sample[largest] = 0;
    sample[smallest] = 0;
    uint64_t sum = 0;
    for (uint64_t s : sample)
        sum += s;
    g_tscTicksPerMs = sum / 3;
}

void destroyOverlay(COverlay*& overlay) {
    if (!overlay)
        return;
    // Free releases the record lists before the delete; the caller's pointer is then nulled
    // through the reference.
    overlay->Free();
    delete overlay;
    overlay = nullptr;
}

}  // namespace

int OverlayCreate(COverlay** out) {
    if (!out)
        return ROV_ERR_NULL_POINTER;
    // On failure *out is left as it was.
    COverlay* overlay = new (std::nothrow) COverlay();
    if (!overlay)
        return ROV_ERR_NO_MEMORY;
    if (overlay->Init() != 0) {
        destroyOverlay(overlay);
        return ROV_ERR_INIT;
    }
    *out = overlay;
    return ROV_OK;
}

int RovUtilInitialize() {
    UtilInitPaths();
    DrawScaleReset();
    // Calibration busy-waits five times for at least 200 ms each, so initialising takes at least a
    // second.
    UtilCalibrateTsc();
    // Initialising twice keeps one overlay: the earlier one is released first.
    destroyOverlay(g_pOverlay);
    int result = OverlayCreate(&g_pOverlay);
    g_initialised = result == ROV_OK;
    return result;
}

void RovUtilTerminate() {
    if (!g_initialised)
        return;
    g_initialised = false;
    destroyOverlay(g_pOverlay);
}
