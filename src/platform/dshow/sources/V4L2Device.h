// The calls the V4L2 camera makes on a device node, behind an interface so that tests can
// script a device. Each call behaves like the system call of the same name: -1 (MAP_FAILED
// for mmap) with errno set on failure. Calls may come from any thread.
#pragma once

#include <poll.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dshow::sources {

class V4L2Device {
public:
    virtual ~V4L2Device() = default;
    virtual int open(const std::string& path, int flags) = 0;
    virtual int close(int fd) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual void* mmap(size_t length, int prot, int flags, int fd, int64_t offset) = 0;
    virtual int munmap(void* start, size_t length) = 0;
    // The device's descriptor may be among fds together with ordinary descriptors.
    virtual int poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    // The paths of the video nodes present (videoN), by N.
    virtual std::vector<std::string> nodes() = 0;
};

// Real devices through libv4l2, which converts the formats it knows to BGR24, with their
// nodes in nodeFolder.
std::shared_ptr<V4L2Device> systemV4L2Device(const std::string& nodeFolder = "/dev");

// ioctl again while a signal interrupts it.
inline int retryIoctl(V4L2Device& device, int fd, unsigned long request, void* arg) {
    int result;
    do {
        result = device.ioctl(fd, request, arg);
    } while (result == -1 && errno == EINTR);
    return result;
}

}  // namespace dshow::sources
