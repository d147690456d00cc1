// The adjustment settings shared by the acquisition pipeline and the main dialog: the three
// areas, their frame colours, the method, the show-areas flag and the graph coefficient.
#pragma once

#include <mutex>

#include "kernel/WinTypes.h"

// An area of the captured image: leftmost column, topmost row (top-down), columns, rows.
struct AREA {
    int x;
    int y;
    int width;
    int height;
};
static_assert(sizeof(AREA) == 16);

#define ADJUST_MODE_DFS 0
#define ADJUST_MODE_MTF 1

// The nine shared values; DeviceNo, Xsize and Ysize live in the acquisition controller.
struct ADJUST_VALUES {
    AREA Area;
    COLORREF AreaColor;
    int AdjustMode;  // ADJUST_MODE_DFS, any other value evaluates by MTF
    int AreaDisp;
    AREA WhiteArea;
    COLORREF WhiteAreaColor;
    AREA BlackArea;
    COLORREF BlackAreaColor;
    int Normalize;
};

// The values as the settings file gives them when it holds none.
ADJUST_VALUES DefaultAdjustValues();

// The streaming thread reads the areas, the method and the coefficient for every frame while
// the user-interface thread edits them, so every access copies under a short lock; no caller
// ever holds the lock while it waits for anything else.
class CAdjustSettings {
public:
    CAdjustSettings();

    // A consistent copy of all nine values. Any thread.
    ADJUST_VALUES Get() const;
    // Replaces all nine values. User-interface thread.
    void Set(const ADJUST_VALUES& values);
    // Changes some values in place: fn(ADJUST_VALUES&) runs under the lock, so it must only
    // assign. User-interface thread.
    template <typename Fn>
    void Update(Fn&& fn) {
        std::lock_guard<std::mutex> guard(m_lock);
        fn(m_values);
    }

private:
    mutable std::mutex m_lock;
    ADJUST_VALUES m_values;  // guarded by m_lock
};

extern CAdjustSettings AdjustSettings;

// Lays Area, WhiteArea and BlackArea out for a capture size by scaling the 640 x 480
// reference layout; nothing else changes. User-interface thread.
void SetDefaultAreas(int width, int height);
