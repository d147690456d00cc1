/*
 * Holds up to 300 focus values behind one mutex. Append fills the array and then shifts it left by
 * one per new value. Reset only zeroes the count, and Snapshot copies the filled prefix.
 */
#include "FocusHistory.h"

#include <cstring>

CFocusHistory FocusHistory;

void CFocusHistory::Append(double v) {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_count < FOCUS_HISTORY_SIZE) {
        m_values[m_count++] = v;
        return;
    }
    std::memmove(m_values, m_values + 1, (FOCUS_HISTORY_SIZE - 1) * sizeof(double));
    m_values[FOCUS_HISTORY_SIZE - 1] = v;
}

void CFocusHistory::Reset() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_count = 0;
}

void CFocusHistory::Snapshot(FOCUS_HISTORY_SNAPSHOT* out) const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::memcpy(out->values, m_values, m_count * sizeof(double));
    out->count = m_count;
}

int CFocusHistory::Count() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}
