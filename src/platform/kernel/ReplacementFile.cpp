#include "kernel/ReplacementFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KernelObject.h"
#include "kernel/WinKernel.h"

namespace kernel {

namespace {

ReplacementFile::Hooks g_hooks;  // set by tests before any writer runs

void reportStep(const char* step) {
    if (g_hooks.inPlaceStep)
        g_hooks.inPlaceStep(step);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// As the kernel's protected links: anyone may put a link into a sticky folder that everyone
// may write, so one there is followed only when it is this user's own or the folder owner's.
bool mayFollow(const std::string& link, const struct stat& st) {
    if (st.st_uid == ::geteuid())
        return true;
    struct stat folder;
    if (::stat(folderOf(link).c_str(), &folder) != 0)
        return false;
    const mode_t shared = S_ISVTX | S_IWOTH;
    return (folder.st_mode & shared) != shared || folder.st_uid == st.st_uid;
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
        if (!mayFollow(path, st)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return false;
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

// Takes fd's lock, waiting for a writer that holds it when wait is set, and tells whether
// path still names fd's file. A writer holds the lock on its temporary file from creating it
// until it has renamed it; a file system without locks lets everyone through.
bool lockNamed(int fd, const std::string& path, bool wait) {
    int result;
    while ((result = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0 && errno == EWOULDBLOCK) {
        if (!wait)
            return false;
        if (g_hooks.waitingForLock)
            g_hooks.waitingForLock();
        while ((result = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
    }
    return sameFile(fd, path);
}

// A temporary file found under our name: one whose lock can be had was left by a writer that
// died (the lock goes with its process), so it is removed, whoever made it, where the folder
// lets us. A live writer of this user is waited for (its file is then gone under this name);
// another user's is not, as anyone could hold a lock there for ever.
void removeIfLeftOver(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;  // gone meanwhile, or not ours to open: the next attempt tells
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        lockNamed(fd, path, st.st_uid == ::geteuid()))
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
        if (lockNamed(fd, path, true))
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

// Writes size bytes at offset, going on after a short write.
bool writeAll(int fd, const char* bytes, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, bytes, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// Line ends over [begin, end) of fd: a profile reads them as blank lines, and one that
// follows a last line without an ending ends it, so nothing joins that line.
bool writeLineEnds(int fd, off_t begin, off_t end) {
    static const std::string feeds(65536, '\n');
    for (off_t at = begin; at < end; at += off_t(feeds.size())) {
        if (!writeAll(fd, feeds.data(), size_t(std::min<off_t>(off_t(feeds.size()), end - at)), at))
            return false;
    }
    return true;
}

// The names of a file's extended attributes (its access list among them); false when they
// cannot be read. A file system without them has none.
bool attributeNames(const std::string& path, int fd, std::vector<std::string>* names) {
    std::vector<char> list;
    for (;;) {
        ssize_t size =
            fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        list.resize(size_t(size));
        size = fd >= 0 ? ::flistxattr(fd, list.data(), list.size())
                       : ::llistxattr(path.c_str(), list.data(), list.size());
        if (size >= 0) {
            list.resize(size_t(size));
            break;
        }
        if (errno != ERANGE)  // grew meanwhile: ask again
            return false;
    }
    names->clear();
    for (size_t at = 0; at < list.size();) {
        names->emplace_back(list.data() + at);
        at += names->back().size() + 1;
    }
    return true;
}

// Gives the temporary file exactly the target's extended attributes: the target's access list
// and attributes carried over, and what the new file got of its own (a folder's default
// access list) taken off. False when that cannot be done.
bool copyAttributes(const std::string& target, int to) {
    std::vector<std::string> wanted, had;
    if (!attributeNames(target, -1, &wanted) || !attributeNames(target, to, &had))
        return false;
    for (const std::string& name : had) {
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
            ::fremovexattr(to, name.c_str()) != 0)
            return false;
    }
    std::vector<char> value;
    for (const std::string& name : wanted) {
        ssize_t size = ::lgetxattr(target.c_str(), name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value.resize(size_t(size) + 1);
        size = ::lgetxattr(target.c_str(), name.c_str(), value.data(), value.size());
        if (size < 0 || ::fsetxattr(to, name.c_str(), value.data(), size_t(size), 0) != 0)
            return false;
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);  // some file systems cannot sync a folder; the rename has happened anyway
    ::close(fd);
}

}  // namespace

void ReplacementFile::setHooks(Hooks hooks) {
    g_hooks = std::move(hooks);
}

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
    if (existing && (!S_ISREG(old.st_mode) || (old.st_mode & 0222) == 0)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (existing && ::access(m_target.c_str(), W_OK) != 0) {
        SetLastError(errno == EROFS ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED);
        return false;
    }
    // A file with other names keeps them only when written where it is.
    if (existing && old.st_nlink > 1)
        return startInPlace(openTarget(m_target, old));
    int fd = createTemporary(m_temp, existing ? 0600 : newFileMode);
    if (fd < 0) {
        // No new file can be made beside the target (a folder the user may not write, a
        // name another user holds): a file that is there is written where it is.
        if (existing)
            return startInPlace(openTarget(m_target, old));
        SetLastError(errno == EEXIST   ? ERROR_ACCESS_DENIED
                     : errno == ENOENT ? ERROR_PATH_NOT_FOUND  // the folder is gone
                                       : errorFromErrno(errno));
        return false;
    }
    if (existing) {
        // A rename must not give the file to this user nor lose its access list: where its
        // owner and group (only root may give a file away) or its extended attributes cannot
        // be kept, it is written in place. The mode comes last, as an access list sets the
        // group's bits.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 || !copyAttributes(m_target, fd)) {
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

// Every step leaves a file that reads as the old content or the new one: the room for a
// longer content is reserved (and, where the file system cannot reserve it, filled with line
// ends after the old content); the new content, padded with line ends to the old length,
// goes out in one write; only then is the file cut to the new length.
bool ReplacementFile::commitInPlace() {
    struct stat content, target;
    bool ok = ::fstat(m_fd, &content) == 0 && ::fstat(m_targetFd, &target) == 0;
    const off_t newSize = content.st_size, oldSize = target.st_size;
    const off_t whole = std::max(newSize, oldSize);
    if (ok && newSize > 0) {
        int result;
        while ((result = ::fallocate(m_targetFd, FALLOC_FL_KEEP_SIZE, 0, newSize)) != 0 &&
               errno == EINTR) {
        }
        ok = result == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
    }
    if (ok && newSize > oldSize) {
        ok = writeLineEnds(m_targetFd, oldSize, newSize);
        if (!ok) {
            int error = errno;
            while (::ftruncate(m_targetFd, oldSize) != 0 && errno == EINTR) {
            }
            errno = error;
        } else {
            reportStep("extended");
        }
    }
    ok = ok && writeLineEnds(m_fd, newSize, whole);
    void* bytes = MAP_FAILED;
    if (ok && whole > 0) {
        bytes = ::mmap(nullptr, size_t(whole), PROT_READ, MAP_SHARED, m_fd, 0);
        ok = bytes != MAP_FAILED;
    }
    if (ok && whole > 0) {
        ok = writeAll(m_targetFd, static_cast<const char*>(bytes), size_t(whole), 0);
        if (ok)
            reportStep("written");
    }
    if (bytes != MAP_FAILED)
        ::munmap(bytes, size_t(whole));
    if (ok && newSize < oldSize) {
        ok = ::ftruncate(m_targetFd, newSize) == 0;
        if (ok)
            reportStep("cut");
    }
    ok = ok && ::fsync(m_targetFd) == 0;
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
