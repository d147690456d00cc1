// The platform's sunken edges, drawn into a dialog's surface.
#pragma once

#include "kernel/WinTypes.h"

namespace user {

// Draws a sunken edge of the given width (1: static edge, 2: client edge) inside rect.
void drawSunkenEdge(HDC dc, RECT rect, int width);

}  // namespace user
