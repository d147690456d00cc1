// Counters of the live view's work, for measuring the program as it runs: frames the
// pipeline evaluated and paints that drew the live picture. With TESSARO_STATS naming a file,
// the counts are written there when the program ends.
#pragma once

#include <atomic>
#include <cstdint>

struct RUN_STATS {
    std::atomic<uint64_t> framesProcessed{0};  // streaming thread
    std::atomic<uint64_t> framesPainted{0};    // user-interface thread
};

extern RUN_STATS RunStats;

// Writes "processed=<n> painted=<n>" to the file TESSARO_STATS names; nothing without it.
void WriteRunStats();
