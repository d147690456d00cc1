// Replacing a file whole, so that it is always either the old file or the new one: the new
// content goes to a temporary file in the target's folder, which is renamed over the target
// only once every byte is on the disk. Every writer of whole files (profile files, images)
// goes through here. Any thread may use it; an object belongs to one thread at a time.
//
// The temporary file takes the target's owner, group, permissions and extended attributes
// (its access list among them). Where it cannot be the same file in every respect (a folder
// the user may not write, a rename that would give the file to another owner, a file with
// more hard links than its name, attributes that cannot be carried over), a writable target
// is rewritten in place, as the platform writes it: its new length is reserved first, so that
// a full disk fails before any byte changes; a shorter content is padded with line ends to
// the old length before the file is cut, and the content goes out in one write, so that a
// process killed between any two steps leaves a file that reads as the old or the new
// profile. (A kill can still cut a write of more than one page between its pages; only the
// rename is whole whatever happens.)
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "kernel/WinTypes.h"

namespace kernel {

class ReplacementFile {
public:
    // Starts replacing path. A symbolic link is followed and the file it leads to is the one
    // replaced, so the link stays; as the kernel protects links, one in a sticky folder that
    // everyone may write is followed only when it is the user's own or the folder owner's
    // (else ERROR_ACCESS_DENIED). An existing file keeps its permissions, owner and group;
    // a new one gets newFileMode less the umask. A file the user may not write, one with no
    // write permission at all (root included, as the platform's read-only attribute binds
    // everyone), or one that is not a regular file, is refused with ERROR_ACCESS_DENIED and
    // left as it is. On failure isOpen() is false and GetLastError tells why.
    ReplacementFile(const char* path, unsigned newFileMode);
    // Without a successful commit the target stays as it was and no temporary file is left.
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // The file that takes the new content, for WriteFile; valid until commit or destruction.
    HANDLE handle() const { return m_file; }
    bool write(const void* data, size_t bytes);

    // Puts the new content in the target's place and on the disk. FALSE (GetLastError tells
    // why; ERROR_DISK_FULL when there is no room) leaves the target as it was and no temporary
    // file behind.
    bool commit();

    // The name of the temporary file beside a target named base (no folder): derived from
    // base, so that a file left by a killed writer is found and removed by the next write of
    // the same target, and short, so that it fits wherever base itself fits.
    static std::string temporaryName(const std::string& base);

    // Seams for tests, set before any writer runs. waitingForLock runs when a writer finds
    // the temporary file locked by another and is about to wait for it; inPlaceStep runs after
    // each step of an in-place commit that changes the target ("extended", "written", "cut").
    struct Hooks {
        std::function<void()> waitingForLock;
        std::function<void(const char* step)> inPlaceStep;
    };
    static void setHooks(Hooks hooks);

private:
    enum class Way { Rename, InPlace };

    bool open(unsigned newFileMode);
    bool startInPlace(int targetFd);
    bool commitInPlace();
    void discard();

    std::string m_target;  // the file replaced: path with its links resolved
    std::string m_temp;
    Way m_way = Way::Rename;
    HANDLE m_file = nullptr;  // the temporary file, or the new content held in memory
    int m_fd = -1;            // m_file's descriptor, owned by m_file
    int m_targetFd = -1;      // in place: the target, open for writing
};

// Replaces path with bytes in one go; see ReplacementFile.
bool replaceFileContent(const char* path, const void* bytes, size_t size, unsigned newFileMode);

}  // namespace kernel
