/*
 * Defines the shared counters and writes them out at exit when TESSARO_STATS names a file.
 */
#include "RunStats.h"

#include <cstdio>
#include <cstdlib>

RUN_STATS RunStats;

void WriteRunStats() {
    const char* path = std::getenv("TESSARO_STATS");
    // An unset or empty variable writes nothing.
    if (path == nullptr || *path == '\0')
        return;
    if (FILE* f = std::fopen(path, "w")) {
        std::fprintf(f, "processed=%llu painted=%llu\n",
                     static_cast<unsigned long long>(RunStats.framesProcessed.load()),
                     static_cast<unsigned long long>(RunStats.framesPainted.load()));
        std::fclose(f);
    }
}
