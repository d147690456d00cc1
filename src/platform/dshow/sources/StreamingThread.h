// What every source's streaming thread does first.
#pragma once

#include <pthread.h>

namespace capture {

// The name under which tools (top -H, /proc/<pid>/task/*/comm) show a source's streaming
// thread; at most 15 characters.
inline constexpr char StreamingThreadName[] = "capture-stream";

// Names the calling thread as a streaming thread.
inline void nameStreamingThread()
{
    pthread_setname_np(pthread_self(), StreamingThreadName);
}

}  // namespace capture
