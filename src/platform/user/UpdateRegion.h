// The update region of a dialog: a short list of rectangles (dialog client coordinates)
// waiting to be painted, and whether the background is erased first.
#pragma once

#include <vector>

#include "kernel/WinTypes.h"

namespace user {

struct PendingUpdate {
    std::vector<RECT> rects;
    bool erase = false;
};

// Adds r to rects: nothing when a rectangle there holds it already; rectangles it holds
// are dropped; a list grown long becomes its bounding box.
void addToRegion(std::vector<RECT>& rects, const RECT& r);
// Removes cut from every rectangle of the update; no erase is left for an emptied one.
void subtractFromUpdate(PendingUpdate& update, const RECT& cut);
// The part of a window (its bounds in its dialog; self when the window is the dialog) that
// rect of the window's client coordinates covers, in dialog coordinates; all of it for NULL.
RECT clipToWindow(const RECT& bounds, bool self, const RECT* rect);
bool isEmptyRect(const RECT& r);

}  // namespace user
