// Process services: last error, tick count, interlocked operations, sleeping, the kernel
// object registry behind CloseHandle, and named mutexes.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "KernelObject.h"
#include "kernel/ObjectTable.h"
#include "kernel/WinKernel.h"

namespace {

thread_local DWORD t_lastError = 0;

using ObjectRegistry = kernel::ObjectTable<std::unique_ptr<kernel::KernelObject>>;

ObjectRegistry& objects() {
    static ObjectRegistry* instance = new ObjectRegistry(0x1004);
    return *instance;
}

// A named mutex is an exclusive advisory lock on a file in a folder of the user's own, so it
// is seen by every process of the user, vanishes with its owner, and no other user can hold
// it or give the user a second one.
class NamedMutex : public kernel::KernelObject {
public:
    explicit NamedMutex(int fd) : m_fd(fd) {}
    ~NamedMutex() override { ::close(m_fd); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

private:
    int m_fd;
};

// The folder open, when it is a folder (not a link to one) of this user's that no one else
// may write in; -1 otherwise.
int openOwnFolder(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 022))) {
        ::close(fd);
        fd = -1;
    }
    return fd;
}

// The user's home folder as the user database has it: the environment may differ from one
// start to the next, the user does not.
std::string homeFolder() {
    struct passwd entry, *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return "";
    return found->pw_dir;
}

// The folder of the user's named mutexes, open: the user's runtime folder, else one in the
// home folder; chosen from the user alone, so that every start of the user meets the same
// lock. Never a shared folder such as /tmp, where another user could make the name first.
// -1 when the user has neither.
int mutexFolder() {
    int fd = openOwnFolder("/run/user/" + std::to_string(::geteuid()));
    if (fd >= 0)
        return fd;
    const std::string home = homeFolder();
    if (home.empty())
        return -1;
    std::string folder = home;
    for (const char* step : {"/.local", "/state", "/mutexes"}) {
        folder += step;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return -1;
    }
    return openOwnFolder(folder);
}

// The lock file's name: a name, never a path, so only characters that are safe in a file
// name are kept as they are.
std::string lockName(const char* name) {
    std::string file = "mutex-" + std::to_string(::geteuid()) + "-";
    for (const char* p = name; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool safe = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                    c == '-' || c == '_' || c == '.';
        if (safe) {
            file += static_cast<char>(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            file += '%';
            file += hex[c >> 4];
            file += hex[c & 15];
        }
    }
    return file + ".lock";
}

}  // namespace

namespace kernel {

HANDLE registerObject(KernelObject* object) {
    return reinterpret_cast<HANDLE>(objects().add(std::unique_ptr<KernelObject>(object)));
}

KernelObject* lookupObject(HANDLE handle) {
    return objects().find(reinterpret_cast<uintptr_t>(handle));
}

}  // namespace kernel

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD code) {
    t_lastError = code;
}

DWORD GetTickCount() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

void Sleep(DWORD milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LONG InterlockedIncrement(LONG volatile* value) {
    return std::atomic_ref<LONG>(*const_cast<LONG*>(value)).fetch_add(1) + 1;
}

LONG InterlockedDecrement(LONG volatile* value) {
    return std::atomic_ref<LONG>(*const_cast<LONG*>(value)).fetch_sub(1) - 1;
}

LONG InterlockedExchange(LONG volatile* target, LONG value) {
    return std::atomic_ref<LONG>(*const_cast<LONG*>(target)).exchange(value);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
    std::atomic_ref<LONG>(*const_cast<LONG*>(target)).compare_exchange_strong(comparand, exchange);
    return comparand;
}

BOOL CloseHandle(HANDLE object) {
    std::unique_ptr<kernel::KernelObject> owned =
        objects().remove(reinterpret_cast<uintptr_t>(object));
    if (!owned) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;  // the object is released here, outside the registry's lock
}

HANDLE CreateMutexA(void* attributes, BOOL initialOwner, LPCSTR name) {
    if (!name) {
        // An unnamed mutex is private to the process; nothing can already hold it.
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        SetLastError(ERROR_SUCCESS);
        return kernel::registerObject(new NamedMutex(fd));
    }
    const int folder = mutexFolder();
    int fd = folder < 0 ? -1
                        : ::openat(folder, lockName(name).c_str(),
                                   O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (folder >= 0)
        ::close(folder);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // flock locks belong to the open file description, so a second open in this process
    // conflicts too, as a second CreateMutex of the same name would find it existing.
    bool exists = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    HANDLE handle = kernel::registerObject(new NamedMutex(fd));
    SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
    // Ownership is kept until the handle is closed: the program holds its single-instance
    // mutex for its whole life and closes it at exit.
    return kernel::lookupObject(mutex) != nullptr;
}
