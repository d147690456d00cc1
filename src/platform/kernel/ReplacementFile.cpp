#include "kernel/ReplacementFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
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
// file is then gone under this name. Another user's file is none of ours and stays.
void removeIfLeftOver(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;  // gone meanwhile, or not ours to open: the next attempt tells
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && lockNamed(fd, path))
        ::unlink(path.c_str());
    ::close(fd);
}

// Makes the temporary file, holding its lock; -1 (errno tells why) when none can be made.
int createTemporary(const std::string& path, mode_t mode) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && (error == EEXIST || error == EINTR); ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                removeIfLeftOver(path);
            continue;
        }
        if (lockNamed(fd, path))
            return fd;
        ::close(fd);  // taken for a left-over file before we held its lock
        error = EEXIST;
    }
    errno = error;
    return -1;
}

// The target open for writing in place, if it is still the regular file that was checked;
// -1 (errno tells why) otherwise.
int openTarget(const std::string& path, const struct stat& checked) {
    int fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat now;
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != checked.st_dev ||
        now.st_ino != checked.st_ino) {
        ::close(fd);
        errno = EACCES;  // something else took its name meanwhile
        return -1;
    }
    return fd;
}

// Copies bytes [begin, end) of one file to the same place in another.
bool copyRange(int from, int to, off_t begin, off_t end) {
    char buffer[65536];
    for (off_t at = begin; at < end;) {
        ssize_t n = ::pread(from, buffer, size_t(std::min<off_t>(sizeof buffer, end - at)), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;  // the content is shorter than it was
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::pwrite(to, buffer + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            done += w;
        }
        at += n;
    }
    return true;
}

// Makes room for target's new length before any of its bytes change, so that a full disk
// leaves the old content whole: the blocks are reserved where the file system can, else the
// new bytes past the old end go first and come off again when they do not fit.
bool reserve(int target, int content, off_t oldSize, off_t newSize) {
    if (newSize == 0)
        return true;
    int result;
    while ((result = ::fallocate(target, FALLOC_FL_KEEP_SIZE, 0, newSize)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        return false;
    if (newSize <= oldSize || copyRange(content, target, oldSize, newSize))
        return true;
    int error = errno;
    while (::ftruncate(target, oldSize) != 0 && errno == EINTR) {
    }
    errno = error;
    return false;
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
    // although the folder would let a new file take its place. A file without any write
    // permission is read-only for root too, as the platform's attribute binds administrators.
    if (existing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0 ||
                     ::access(m_target.c_str(), W_OK) != 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    int fd = createTemporary(m_temp, existing ? 0600 : newFileMode);
    if (fd < 0) {
        // No new file can be made beside the target (a folder the user may not write, a
        // name another user holds): a file that is there is written where it is.
        if (existing)
            return startInPlace(openTarget(m_target, old));
        SetLastError(errno == EEXIST ? ERROR_ACCESS_DENIED : errorFromErrno(errno));
        return false;
    }
    if (existing) {
        // A rename must not give the file to this user: where its owner and group cannot be
        // kept (only root may give a file away), it is written in place.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            ::unlink(m_temp.c_str());
            ::close(fd);
            return startInPlace(openTarget(m_target, old));
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            int error = errno;
            ::unlink(m_temp.c_str());
            ::close(fd);
            SetLastError(errorFromErrno(error));
            return false;
        }
    }
    m_fd = fd;
    m_file = registerFile(fd);
    return true;
}

// The new content is gathered in memory, so that its length is known before the target is
// touched.
bool ReplacementFile::startInPlace(int targetFd) {
    if (targetFd < 0) {
        SetLastError(errorFromErrno(errno));
        return false;
    }
    int content = ::memfd_create("replacement", MFD_CLOEXEC);
    if (content < 0) {
        SetLastError(errorFromErrno(errno));
        ::close(targetFd);
        return false;
    }
    m_way = Way::InPlace;
    m_targetFd = targetFd;
    m_fd = content;
    m_file = registerFile(content);
    return true;
}

ReplacementFile::~ReplacementFile() {
    discard();
}

void ReplacementFile::discard() {
    if (!m_file)
        return;
    DWORD error = GetLastError();
    if (m_way == Way::Rename)
        ::unlink(m_temp.c_str());  // still ours: we hold its lock
    CloseHandle(m_file);
    m_file = nullptr;
    m_fd = -1;
    if (m_targetFd >= 0)
        ::close(m_targetFd);
    m_targetFd = -1;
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
    if (m_way == Way::InPlace)
        return commitInPlace();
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
    m_fd = -1;
    syncFolder(folderOf(m_target));
    return true;
}

bool ReplacementFile::commitInPlace() {
    struct stat content, target;
    bool ok = ::fstat(m_fd, &content) == 0 && ::fstat(m_targetFd, &target) == 0 &&
              reserve(m_targetFd, m_fd, target.st_size, content.st_size) &&
              copyRange(m_fd, m_targetFd, 0, content.st_size) &&
              ::ftruncate(m_targetFd, content.st_size) == 0 && ::fsync(m_targetFd) == 0;
    if (!ok)
        SetLastError(errorFromErrno(errno));
    discard();
    return ok;
}

bool replaceFileContent(const char* path, const void* bytes, size_t size, unsigned newFileMode) {
    ReplacementFile file(path, newFileMode);
    return file.isOpen() && file.write(bytes, size) && file.commit();
}

}  // namespace kernel
