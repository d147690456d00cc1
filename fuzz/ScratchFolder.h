// A private folder for the files a fuzz target writes, in memory where the system offers it
// (every write is flushed to the disk before it is renamed into place), removed at exit.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

inline const char* scratchFolder() {
    // A plain array: the exit handler runs after the destructors of later statics.
    static char folder[4096];
    if (!folder[0]) {
        namespace fs = std::filesystem;
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::snprintf(folder, sizeof folder, "%s/tessaro-fuzz-XXXXXX", base.c_str());
        if (!::mkdtemp(folder)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
    }
    return folder;
}
