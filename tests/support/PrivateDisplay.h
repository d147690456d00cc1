// A virtual X server of the test process's own, so that window tests running side by side
// never share keyboard focus or see each other's windows. Started when the process has no
// display or TESSARO_TEST_SHARED_DISPLAY is unset; ended with the object.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

class PrivateDisplay {
public:
    PrivateDisplay()
    {
        if (std::getenv("TESSARO_TEST_SHARED_DISPLAY") != nullptr)
            return;
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        char number[32] = {};
        size_t got = 0;
        while (m_pid > 0 && got < sizeof number - 1) {
            const ssize_t n = ::read(fds[0], number + got, sizeof number - 1 - got);
            if (n <= 0 || number[got + static_cast<size_t>(n) - 1] == '\n') {
                got += n > 0 ? static_cast<size_t>(n) : 0;
                break;
            }
            got += static_cast<size_t>(n);
        }
        ::close(fds[0]);
        if (got > 0)
            ::setenv("DISPLAY", (":" + std::string(number, got - (number[got - 1] == '\n'))).c_str(), 1);
    }
    ~PrivateDisplay()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
    pid_t m_pid = -1;
};
