// Replacing a file whole, so that it is always either the old file or the new one: the new
// content goes to a temporary file in the target's folder, which is renamed over the target
// only once every byte is on the disk. Every writer of whole files (profile files, images)
// goes through here. Any thread may use it; an object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <string>

#include "kernel/WinTypes.h"

namespace kernel {

class ReplacementFile {
public:
    // Starts replacing path. A symbolic link is followed and the file it leads to is the one
    // replaced, so the link stays. An existing file keeps its permissions (and, where the
    // user may set them, its owner and group); a new one gets newFileMode less the umask.
    // A file the user may not write, or that is not a regular file, is refused with
    // ERROR_ACCESS_DENIED and left as it is. On failure isOpen() is false and GetLastError
    // tells why.
    ReplacementFile(const char* path, unsigned newFileMode);
    // Without a successful commit the temporary file is removed and the target stays as it was.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // The temporary file, for WriteFile; valid until commit or destruction.
    HANDLE handle() const { return m_file; }
    bool write(const void* data, size_t bytes);

    // Flushes the new content, renames it over the target and syncs the folder. FALSE
    // (GetLastError tells why) leaves the target as it was and no temporary file behind.
    bool commit();

    // The name of the temporary file beside a target named base (no folder): derived from
    // base, so that a file left by a killed writer is found and removed by the next write of
    // the same target, and short, so that it fits wherever base itself fits.
    static std::string temporaryName(const std::string& base);

private:
    bool open(unsigned newFileMode);
    void discard();

    std::string m_target;  // the file replaced: path with its links resolved
    std::string m_temp;
    HANDLE m_file = nullptr;
};

// Replaces path with bytes in one go; see ReplacementFile.
bool replaceFileContent(const char* path, const void* bytes, size_t size, unsigned newFileMode);

}  // namespace kernel
