// The streaming thread of a capture source: one owner for its start, its stop request and
// its join, shared by every source.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "com/Com.h"

namespace dshow::sources {

// The name under which tools (top -H, /proc/<pid>/task/*/comm) show a source's streaming
// thread; at most 15 characters.
inline constexpr char StreamingThreadName[] = "capture-stream";

class StreamThread {
public:
    // How the streaming thread learns of a stop request: by waiting in waitUntil(), or by
    // polling wakeDescriptor() next to its device.
    enum class Wake { Condition, Descriptor };

    explicit StreamThread(Wake wake);
    ~StreamThread();  // stops
    StreamThread(const StreamThread&) = delete;
    StreamThread& operator=(const StreamThread&) = delete;

    // Runs body on a new thread named StreamingThreadName. E_UNEXPECTED while one runs, or a
    // captureError when the thread or its wake-up descriptor cannot be made. start, stop and
    // running are serialised by the owner.
    HRESULT start(std::function<void()> body);
    // Asks the thread to stop, wakes it and returns once it has ended. Not from the thread.
    void stop();
    bool running() const;

    // Streaming thread: waits until deadline unless a stop is asked; true when one was.
    bool waitUntil(std::chrono::steady_clock::time_point deadline);
    // Streaming thread, Wake::Descriptor: an eventfd that turns readable on a stop request.
    int wakeDescriptor() const { return m_wakeFd; }

private:
    const Wake m_wake;
    std::mutex m_lock;
    bool m_stopRequested = false;         // guarded by m_lock
    std::condition_variable m_condition;  // signalled with m_stopRequested
    // Fixed while the thread runs; replaced only by start and stop.
    int m_wakeFd = -1;
    std::thread m_thread;
};

}  // namespace dshow::sources
