// A file written under a temporary name in its target's folder and renamed over the target
// only once every byte is on the disk: a failed save leaves an existing file as it was.
#pragma once

#include <string>

#include "kernel/WinKernel.h"

class ReplacingFile {
public:
    explicit ReplacingFile(const char* path);
    // Without a commit the temporary file is removed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool isOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    HANDLE handle() const { return m_file; }

    // Flushes, closes and renames into place; on failure the temporary file is removed.
    bool commit();

private:
    std::string m_path;
    std::string m_tempPath;
    HANDLE m_file = INVALID_HANDLE_VALUE;
};
