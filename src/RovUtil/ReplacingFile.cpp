/*
 * Writes land in a new temporary file beside the target; commit renames it over the target, and
 * the destructor deletes it otherwise.
 */
#include "ReplacingFile.h"

#include <atomic>
#include <cstdio>

ReplacingFile::ReplacingFile(const char* path) : m_path(path) {
    static std::atomic<unsigned> serial{GetTickCount()};
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        snprintf(suffix, sizeof suffix, ".~%08x.tmp", serial.fetch_add(1));
        m_tempPath = m_path + suffix;
        m_file = CreateFileA(m_tempPath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        // Only a name clash retries, up to 16 times; any other failure leaves m_file invalid.
        if (m_file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
}

ReplacingFile::~ReplacingFile() {
    if (m_file == INVALID_HANDLE_VALUE) return;
    CloseHandle(m_file);
    DeleteFileA(m_tempPath.c_str());
}

bool ReplacingFile::commit() {
    bool ok = FlushFileBuffers(m_file);
    ok = CloseHandle(m_file) && ok;
    // Marked closed so the destructor neither closes nor deletes again.
    m_file = INVALID_HANDLE_VALUE;
    if (ok && MoveFileExA(m_tempPath.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileA(m_tempPath.c_str());
    return false;
}
