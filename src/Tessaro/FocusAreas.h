// Turning the application's areas into what the focus library takes.
#pragma once

#include "AdjustSettings.h"

// The area as an inclusive RECT clipped to a width x height image, each side bounded on its
// own: an area outside the image stays empty (right < left or bottom < top). Any thread.
RECT ClipArea(const AREA& area, int width, int height);

// The DFS normalize value of a clipped area: (columns x (bottom - top) x 255) / 2, divided
// by the graph coefficient when that is positive, rounded half up. Any thread.
int DfsNormalizeValue(const RECT& area, int coefficient);
