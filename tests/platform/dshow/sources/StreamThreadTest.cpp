/*
 * Tests StreamThread, which runs one body at a time on a thread named "capture-stream", for both
 * of its wake kinds. Its stop() wakes the body and returns only after the body has ended. The body
 * blocks the way a source's streaming thread does: with waitUntil on the condition, or with poll
 * on wakeDescriptor.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <string>

#include "dshow/sources/StreamThread.h"

using namespace std::chrono_literals;
using dshow::sources::StreamThread;

namespace {

// Blocks the way a source's streaming thread does until a stop arrives: on the condition or
// on the descriptor beside a device that never becomes ready.
void waitForStop(StreamThread& thread, StreamThread::Wake wake) {
    if (wake == StreamThread::Wake::Condition) {
        // With a one-hour deadline, only waitUntil returning true ends the loop, and the test
        // relies on stop() to cause that.
        while (!thread.waitUntil(std::chrono::steady_clock::now() + 1h)) {
        }
        return;
    }
    pollfd fd{thread.wakeDescriptor(), POLLIN, 0};
    // With no time-out, poll returns 1 once the wake descriptor is readable; any other result
    // polls again.
    while (poll(&fd, 1, -1) != 1) {
    }
}

class StreamThreadWake : public testing::TestWithParam<StreamThread::Wake> {};

}  // namespace

TEST_P(StreamThreadWake, StopWakesTheThreadAndJoinsIt) {
    StreamThread thread(GetParam());
    // The same StreamThread is started twice, so it must be reusable after stop().
    for (int run = 0; run < 2; ++run) {
        std::atomic<bool> waiting{false};
        std::atomic<bool> ended{false};
        std::string name;
        ASSERT_EQ(thread.start([&] {
            char buffer[16] = {};
            pthread_getname_np(pthread_self(), buffer, sizeof buffer);
            name = buffer;
            waiting = true;
            waitForStop(thread, GetParam());
            ended = true;
        }),
                  S_OK)
            << "run " << run;
        EXPECT_TRUE(thread.running());
        EXPECT_EQ(thread.start([] {}), E_UNEXPECTED) << "one thread at a time";
        // The test waits until the body is blocked in waitForStop, so stop() must wake a thread
        // that is already waiting.
        while (!waiting)
            std::this_thread::sleep_for(1ms);
        thread.stop();
        EXPECT_TRUE(ended) << "stop returns after the body has ended";
        EXPECT_FALSE(thread.running());
        EXPECT_EQ(name, "capture-stream");
    }
    thread.stop();  // a second stop is harmless
}

INSTANTIATE_TEST_SUITE_P(Both, StreamThreadWake,
                         testing::Values(StreamThread::Wake::Condition,
                                         StreamThread::Wake::Descriptor));
