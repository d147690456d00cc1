// Lines drawn with a context's pen and raster operation. Both clip through the context.
#pragma once

#include "DeviceContext.h"

namespace gdi {

// One-pixel pens: Bresenham from a towards b, b itself left out, styled pens drawing their
// gaps in the background colour when the background mode is OPAQUE.
void drawThinLine(const Dc& dc, POINT a, POINT b, const Pen& pen);
// Pens wider than one pixel: the segment swept by a disc of the pen's width (round ends),
// each pixel drawn once so that XOR stays reversible.
void drawWideLine(const Dc& dc, POINT a, POINT b, const Pen& pen);
// How far a pen's outline of a box reaches outside the box's edge pixels (before: left and
// top, after: right and bottom): wide pens are centred on the edge, inside-frame pens stay in.
struct PenReach {
    int width;
    int before;
    int after;
};
PenReach penReach(const Pen& pen);

// Whichever of the two the pen asks for; nothing for a null pen.
void strokeLine(const Dc& dc, POINT a, POINT b);

}  // namespace gdi
