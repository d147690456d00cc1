// Files as kernel objects over POSIX file descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "KernelObject.h"
#include "kernel/WinKernel.h"

namespace {

class File : public kernel::KernelObject {
public:
    explicit File(int fd) : m_fd(fd) {}
    ~File() override { ::close(m_fd); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

File* fileOf(HANDLE handle) {
    File* file = dynamic_cast<File*>(kernel::lookupObject(handle));
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

}  // namespace

namespace kernel {

DWORD errorFromErrno(int e) {
    switch (e) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return ERROR_INVALID_PARAMETER;
    }
}

HANDLE registerFile(int fd) {
    return registerObject(new File(fd));
}

}  // namespace kernel

using kernel::errorFromErrno;

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD share, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile) {
    if (!path || !*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int oflags = O_CLOEXEC;
    bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
    oflags |= (read && write) ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING: oflags |= O_TRUNC; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    bool existed = ::access(path, F_OK) == 0;
    int fd = ::open(path, oflags, 0644);
    if (fd < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    bool reportsExisting = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    SetLastError(reportsExisting && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return kernel::registerFile(fd);
}

BOOL WriteFile(HANDLE handle, LPCVOID data, DWORD bytes, LPDWORD written, void* overlapped) {
    if (written)
        *written = 0;
    File* file = fileOf(handle);
    if (!file || (!data && bytes))
        return FALSE;
    const char* p = static_cast<const char*>(data);
    DWORD done = 0;
    while (done < bytes) {
        ssize_t n = ::write(file->fd(), p + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errorFromErrno(errno));
            if (written)
                *written = done;
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (written)
        *written = done;
    return TRUE;
}

BOOL ReadFile(HANDLE handle, LPVOID data, DWORD bytes, LPDWORD read, void* overlapped) {
    if (read)
        *read = 0;
    File* file = fileOf(handle);
    if (!file || (!data && bytes))
        return FALSE;
    char* p = static_cast<char*>(data);
    DWORD done = 0;
    while (done < bytes) {
        ssize_t n = ::read(file->fd(), p + done, bytes - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            SetLastError(errorFromErrno(errno));
            if (read)
                *read = done;
            return FALSE;
        }
        if (n == 0)
            break;  // end of file
        done += static_cast<DWORD>(n);
    }
    if (read)
        *read = done;
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    File* file = fileOf(handle);
    if (!file)
        return FALSE;
    if (::fsync(file->fd()) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
    struct stat st;
    if (!path || ::stat(path, &st) != 0) {
        SetLastError(path ? errorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY;
    return (st.st_mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

BOOL DeleteFileA(LPCSTR path) {
    if (!path || ::unlink(path) != 0) {
        SetLastError(path ? errorFromErrno(errno) : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

BOOL MoveFileExA(LPCSTR from, LPCSTR to, DWORD flags) {
    if (!from || !to) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!(flags & MOVEFILE_REPLACE_EXISTING) && ::access(to, F_OK) == 0) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (std::rename(from, to) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}
