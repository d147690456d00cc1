// The focus values of the last successfully evaluated frames, oldest first, for the graph.
#pragma once

#include <mutex>

#define FOCUS_HISTORY_SIZE 300

struct FOCUS_HISTORY_SNAPSHOT {
    double values[FOCUS_HISTORY_SIZE];  // values[0 .. count - 1], oldest first
    int count;
};

// The streaming thread appends while the user-interface thread resets and paints; both sides
// hold the lock only for a copy of at most 300 values.
class CFocusHistory {
public:
    // Appends v; when full the oldest value is dropped. Streaming thread.
    void Append(double v);
    // Empties the history. User-interface thread.
    void Reset();
    // Copies the values and the count, consistent with one another. Any thread.
    void Snapshot(FOCUS_HISTORY_SNAPSHOT* out) const;
    int Count() const;

private:
    mutable std::mutex m_lock;
    double m_values[FOCUS_HISTORY_SIZE] = {};  // guarded by m_lock
    int m_count = 0;                           // guarded by m_lock
};

extern CFocusHistory FocusHistory;
