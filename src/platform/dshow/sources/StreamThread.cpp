/*
 * Runs one body on a named thread and ends it on request. stop() sets a flag under the mutex,
 * wakes waitUntil() through the condition and, in Descriptor mode, makes an eventfd readable, then
 * joins the thread. start() refuses while a thread is still joinable.
 */
#include "StreamThread.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

#include "dshow/CaptureErrors.h"

namespace dshow::sources {

StreamThread::StreamThread(Wake wake) : m_wake(wake) {}

StreamThread::~StreamThread() {
    stop();
}

bool StreamThread::running() const {
    return m_thread.joinable();
}

HRESULT StreamThread::start(std::function<void()> body) {
    if (m_thread.joinable())
        return E_UNEXPECTED;
    if (m_wake == Wake::Descriptor) {
        m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0)
            return captureError(errno);
    }
    {
        std::lock_guard lock(m_lock);
        // Cleared so a restart after stop() does not end at once on the old request.
        m_stopRequested = false;
    }
    try {
        m_thread = std::thread([body = std::move(body)] {
            pthread_setname_np(pthread_self(), StreamingThreadName);
            body();
        });
    } catch (const std::system_error& e) {
        // Closes the descriptor this start made, so a failed start leaves none open.
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
        m_wakeFd = -1;
        return captureError(e.code().value());
    }
    return S_OK;
}

void StreamThread::stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_lock);
        m_stopRequested = true;
    }
    m_condition.notify_all();
    if (m_wakeFd >= 0) {
        // An eventfd takes an 8-byte count; adding 1 makes it readable.
        const uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
    // Joined before closing, so the thread never polls a closed descriptor.
    m_thread.join();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
}

bool StreamThread::waitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(m_lock);
    // The predicate catches a stop asked before waiting and spurious wake-ups; false means the
    // deadline passed without one.
    return m_condition.wait_until(lock, deadline, [this] { return m_stopRequested; });
}

}  // namespace dshow::sources
