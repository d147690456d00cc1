#include "V4L2Device.h"

#include <libv4l2.h>

namespace {

class LibV4L2Device final : public V4L2Device {
public:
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
};

}  // namespace

std::shared_ptr<V4L2Device> systemV4L2Device() {
    static const auto device = std::make_shared<LibV4L2Device>();
    return device;
}
