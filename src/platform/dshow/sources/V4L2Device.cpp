/*
 * Exposes real V4L2 nodes through the V4L2Device interface. LibV4L2Device forwards each device
 * call to its libv4l2 counterpart, except poll, which goes to the system call, and lists the
 * videoN nodes of one folder. systemV4L2Device hands out one shared instance for "/dev" and a new
 * one for any other folder.
 */
#include "V4L2Device.h"

#include <libv4l2.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dshow::sources {

namespace {

class LibV4L2Device final : public V4L2Device {
public:
    explicit LibV4L2Device(std::string folder) : m_folder(std::move(folder)) {}

    int open(const std::string& path, int flags) override { return v4l2_open(path.c_str(), flags); }
    int close(int fd) override { return v4l2_close(fd); }
    int ioctl(int fd, unsigned long request, void* arg) override {
        return v4l2_ioctl(fd, request, arg);
    }
    void* mmap(size_t length, int prot, int flags, int fd, int64_t offset) override {
        return v4l2_mmap(nullptr, length, prot, flags, fd, offset);
    }
    int munmap(void* start, size_t length) override { return v4l2_munmap(start, length); }
    int poll(pollfd* fds, nfds_t count, int timeoutMs) override {
        return ::poll(fds, count, timeoutMs);
    }

    // By N, so that the order does not depend on the directory's.
    std::vector<std::string> nodes() override {
        std::vector<std::pair<int, std::string>> nodes;
        std::error_code error;
        // With the error_code overload, an unreadable folder gives an empty listing instead of
        // throwing.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
            const std::string name = entry.path().filename().string();
            constexpr std::string_view Prefix = "video";
            if (!name.starts_with(Prefix) || name.size() == Prefix.size())
                continue;
            const std::string digits = name.substr(Prefix.size());
            // The six-digit limit keeps std::stoi within int range, so it cannot throw.
            if (!std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }) ||
                digits.size() > 6)
                continue;
            nodes.emplace_back(std::stoi(digits), entry.path().string());
        }
        // Pairs sort by number first, so video2 comes before video10, which a plain string sort
        // would reverse.
        std::ranges::sort(nodes);
        std::vector<std::string> paths;
        for (auto& node : nodes)
            paths.push_back(std::move(node.second));
        return paths;
    }

private:
    const std::string m_folder;
};

}  // namespace

std::shared_ptr<V4L2Device> systemV4L2Device(const std::string& nodeFolder) {
    // Created once, on the first call; C++ makes this static's initialisation thread-safe.
    static const auto system = std::make_shared<LibV4L2Device>("/dev");
    return nodeFolder == "/dev" ? system : std::make_shared<LibV4L2Device>(nodeFolder);
}

}  // namespace dshow::sources
