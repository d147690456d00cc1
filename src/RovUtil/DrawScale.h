// The library's process-wide drawing scale, used by the drawing primitives and the overlay.
// User-interface thread only.
#pragma once

struct DrawScaleState {
    double scaleX;
    double scaleY;
    int oneToOne;  // 1: both factors are exactly 1.0 and scaling is skipped
};

// The current factors; the line primitives read them to scale a lone coordinate.
extern DrawScaleState DrawScale;

void DrawScaleSet(double sx, double sy, double* oldX, double* oldY);
// Scales the coordinates in place (either may be NULL); rounds halves up.
void DrawScaleApply(int* x, int* y);
void DrawScaleReset();
// Scales one coordinate by a factor the way DrawScaleApply does.
int DrawScaleOne(int value, double factor);
