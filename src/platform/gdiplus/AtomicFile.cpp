#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>

using namespace Gdiplus;

namespace gdiplus_impl {

namespace {

// Six hex digits that differ between calls, threads and processes.
std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    auto now = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t mixed = (now ^ (uint64_t(::getpid()) << 20)) + counter++ * 0x9e3779b97f4a7c15u;
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06x", unsigned(mixed >> 40) & 0xffffffu);
    return suffix;
}

// Owns a temporary file: closed and removed unless it was renamed into place.
class TemporaryFile {
public:
    // A new file in folder, named after base and hidden, with the umask's permissions.
    bool create(const std::string& folder, const std::string& base) {
        // Keep the name within the usual 255-byte limit of a file name.
        const std::string stem = folder + "/." + base.substr(0, 200) + ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            m_path = stem + uniqueSuffix();
            m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd >= 0)
                return true;
            if (errno != EEXIST)
                break;
        }
        m_path.clear();
        return false;
    }

    ~TemporaryFile() {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }

    bool writeAll(const std::vector<uint8_t>& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    // Flushes, closes and renames; the file then belongs to target.
    bool commit(const std::string& target) {
        bool ok = ::fsync(m_fd) == 0;
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
        if (!ok || ::rename(m_path.c_str(), target.c_str()) != 0)
            return false;
        m_path.clear();
        return true;
    }

private:
    std::string m_path;
    int m_fd = -1;
};

}  // namespace

Status replaceFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "" : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        return Win32Error;
    TemporaryFile file;
    if (!file.create(folder, base) || !file.writeAll(bytes) || !file.commit(path))
        return Win32Error;
    return Ok;
}

}  // namespace gdiplus_impl
