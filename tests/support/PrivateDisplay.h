// A virtual X server of the test process's own, so that window tests running side by side
// never share keyboard focus or see each other's windows. Started unless
// TESSARO_TEST_SHARED_DISPLAY is set; ended with the object.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

class PrivateDisplay {
public:
    PrivateDisplay() {
        if (std::getenv("TESSARO_TEST_SHARED_DISPLAY") != nullptr)
            return;
        // A number of its own from a wide range: a server that has just ended removes its
        // socket by name, which would cut off a new server that took over its number.
        std::mt19937 random(
            static_cast<unsigned>(::getpid()) ^
            static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 20 && m_pid <= 0; ++attempt)
            start(1000 + static_cast<int>(random() % 30000));
    }
    ~PrivateDisplay() { stop(); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    static std::string lockPath(int number) { return "/tmp/.X" + std::to_string(number) + "-lock"; }

    static bool exists(const std::string& path) {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0;
    }

    // The process named in the server's lock file, or -1.
    static pid_t lockOwner(int number) {
        std::FILE* file = std::fopen(lockPath(number).c_str(), "r");
        if (file == nullptr)
            return -1;
        long pid = -1;
        if (std::fscanf(file, "%ld", &pid) != 1)
            pid = -1;
        std::fclose(file);
        return static_cast<pid_t>(pid);
    }

    static bool accepts(const std::string& path) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            return false;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool connected =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    void start(int number) {
        const std::string name = ":" + std::to_string(number);
        if (exists(lockPath(number)))
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            // -noreset: a reset when the last client leaves would drop a client that is
            // still in its handshake.
            ::execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (m_pid < 0)
            return;
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        for (int i = 0; i < 400; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {  // the number was taken
                m_pid = -1;
                return;
            }
            // Ours once the lock file names it (a server started on the same number at the
            // same moment loses the lock and ends, while its socket check would reach the
            // winner), and ready once it accepts: the socket file exists a little before the
            // server listens.
            if (lockOwner(number) == m_pid && accepts(socket)) {
                ::setenv("DISPLAY", name.c_str(), 1);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        stop();
    }

    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        m_pid = -1;
    }

    pid_t m_pid = -1;
};
