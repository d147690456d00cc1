// A private folder for the files a fuzz target writes, in memory where the system offers it
// (every write is flushed to the disk before it is renamed into place). The fuzzing engine
// ends a run without the exit handlers, so each process also removes the folders of
// processes that are gone.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const char* scratchFolder() {
    // A plain array: the exit handler runs after the destructors of later statics.
    static char folder[4096];
    if (folder[0])
        return folder;
    namespace fs = std::filesystem;
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    const std::string prefix = "tessaro-fuzz-";
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(base, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (*end || pid <= 0)
            continue;
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ignored);
    }
    std::snprintf(folder, sizeof folder, "%s/%s%ld", base.c_str(), prefix.c_str(),
                  long(::getpid()));
    fs::remove_all(folder, ignored);
    if (::mkdir(folder, 0700) != 0)
        std::abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return folder;
}
