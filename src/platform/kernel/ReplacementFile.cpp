#include "kernel/ReplacementFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "KernelObject.h"
#include "kernel/WinKernel.h"

namespace kernel {

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// path with the symbolic links that name it followed to the file they lead to (which need
// not exist yet); a relative link is taken from the link's own folder.
bool resolveLinks(std::string path, std::string* target) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *target = std::move(path);
            return true;
        }
        char text[4096];
        ssize_t n = ::readlink(path.c_str(), text, sizeof text);
        if (n < 0 || n == ssize_t(sizeof text)) {
            SetLastError(n < 0 ? errorFromErrno(errno) : ERROR_INVALID_PARAMETER);
            return false;
        }
        std::string link(text, size_t(n));
        path = link.front() == '/' ? link : folderOf(path) + "/" + link;
    }
    SetLastError(ERROR_INVALID_PARAMETER);  // a loop of links
    return false;
}

bool sameFile(int fd, const std::string& path) {
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Takes fd's lock, waiting for a writer that holds it, and tells whether path still names
// fd's file. A writer holds the lock on its temporary file from creating it until it has
// renamed it; a file system without locks lets everyone through.
bool lockNamed(int fd, const std::string& path) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    return sameFile(fd, path);
}

// A temporary file found under our name: one whose lock can be had was left by a writer that
// died (the lock goes with its process), so it is removed. A live writer is waited for; its
// file is then gone under this name.
void removeIfLeftOver(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;  // gone meanwhile, or not ours to open: the next attempt tells
    if (lockNamed(fd, path))
        ::unlink(path.c_str());
    ::close(fd);
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // some file systems cannot sync a folder; the rename has happened anyway
    ::close(fd);
}

}  // namespace

std::string ReplacementFile::temporaryName(const std::string& base) {
    uint32_t hash = 2166136261u;  // FNV-1a of the whole name tells apart names cut alike
    for (unsigned char c : base)
        hash = (hash ^ c) * 16777619u;
    size_t keep = std::min<size_t>(base.size(), 40);
    while (keep > 0 && keep < base.size() && (base[keep] & 0xC0) == 0x80)
        --keep;  // whole UTF-8
    char tail[16];
    std::snprintf(tail, sizeof tail, ".%08x.tmp", unsigned(hash));
    return "." + base.substr(0, keep) + tail;
}

ReplacementFile::ReplacementFile(const char* path, unsigned newFileMode) {
    if (!path || !*path) {
        SetLastError(path ? ERROR_FILE_NOT_FOUND : ERROR_INVALID_PARAMETER);
        return;
    }
    if (!resolveLinks(path, &m_target))
        return;
    size_t slash = m_target.rfind('/');
    std::string base = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    if (base.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);  // a folder
        return;
    }
    m_temp = folderOf(m_target) + "/" + temporaryName(base);
    open(newFileMode);
}

bool ReplacementFile::open(unsigned newFileMode) {
    struct stat old;
    bool existing = ::stat(m_target.c_str(), &old) == 0;
    if (!existing && errno != ENOENT) {
        SetLastError(errorFromErrno(errno));
        return false;
    }
    // As the platform refuses a read-only file: a file the user may not write stays as it is,
    // although the folder would let a new file take its place.
    if (existing && (!S_ISREG(old.st_mode) || ::access(m_target.c_str(), W_OK) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && (error == EEXIST || error == EINTR); ++attempt) {
        int fd = ::open(m_temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        existing ? 0600 : newFileMode);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                removeIfLeftOver(m_temp);
            continue;
        }
        if (!lockNamed(fd, m_temp)) {  // taken for a left-over file before we held its lock
            ::close(fd);
            continue;
        }
        if (existing) {
            // The owner stays where the user may keep it (root may), else at least the group.
            if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
                ::fchown(fd, uid_t(-1), old.st_gid) != 0) {
                // the new file is the user's own, as any file the user creates
            }
            if (::fchmod(fd, old.st_mode & 07777) != 0) {
                error = errno;
                ::unlink(m_temp.c_str());
                ::close(fd);
                SetLastError(errorFromErrno(error));
                return false;
            }
        }
        m_file = registerFile(fd);
        return true;
    }
    // A temporary name that stays taken is another user's or no file at all.
    SetLastError(error == EEXIST ? ERROR_ACCESS_DENIED : errorFromErrno(error));
    return false;
}

ReplacementFile::~ReplacementFile() {
    discard();
}

void ReplacementFile::discard() {
    if (!m_file)
        return;
    DWORD error = GetLastError();
    ::unlink(m_temp.c_str());  // still ours: we hold its lock
    CloseHandle(m_file);
    m_file = nullptr;
    SetLastError(error);
}

bool ReplacementFile::write(const void* data, size_t bytes) {
    if (!m_file)
        return false;
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        DWORD piece = DWORD(std::min<size_t>(bytes, size_t(1) << 30)), written = 0;
        if (!WriteFile(m_file, p, piece, &written, nullptr))
            return false;
        p += written;
        bytes -= written;
    }
    return true;
}

bool ReplacementFile::commit() {
    if (!m_file)
        return false;
    if (!FlushFileBuffers(m_file)) {
        discard();
        return false;
    }
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        SetLastError(errorFromErrno(errno));
        discard();
        return false;
    }
    CloseHandle(m_file);  // the lock goes only after the rename: until then the name is ours
    m_file = nullptr;
    syncFolder(folderOf(m_target));
    return true;
}

bool replaceFileContent(const char* path, const void* bytes, size_t size, unsigned newFileMode) {
    ReplacementFile file(path, newFileMode);
    return file.isOpen() && file.write(bytes, size) && file.commit();
}

}  // namespace kernel
