// Half-up rounding and the drawing scale.
#include "DrawScale.h"

#include <cmath>
#include <cstdint>

#include "RovUtil/RovUtil.h"

// At load the factors are 1.0 but not flagged 1:1: scaling then multiplies by 1.0 and rounds,
// which leaves every integer unchanged.
DrawScaleState DrawScale = {1.0, 1.0, 0};

int RovUtilRound(double x) {
    // Tests run on the exact fraction, so a value just below a half is never carried over
    // it by the rounding of an addition.
    double i;
    double f = std::modf(x, &i);
    if (f >= 0.5)
        i += 1.0;
    else if (f < -0.5)
        i -= 1.0;
    // Outside the int range (and NaN) the result saturates instead of being undefined.
    if (!(i >= -2147483648.0))
        return std::isnan(i) ? 0 : INT32_MIN;
    if (i > 2147483647.0)
        return INT32_MAX;
    return static_cast<int>(i);
}

void RovUtilSetDrawScale(double sx, double sy, double* oldX, double* oldY) {
    DrawScaleSet(sx, sy, oldX, oldY);
}

void DrawScaleSet(double sx, double sy, double* oldX, double* oldY) {
    if (oldX)
        *oldX = DrawScale.scaleX;
    if (oldY)
        *oldY = DrawScale.scaleY;
    DrawScale.scaleX = sx;
    DrawScale.scaleY = sy;
    DrawScale.oneToOne = (sx == 1.0 && sy == 1.0) ? 1 : 0;
}

int DrawScaleOne(int value, double factor) {
    return RovUtilRound(static_cast<double>(value) * factor);
}

void DrawScaleApply(int* x, int* y) {
    if (DrawScale.oneToOne)
        return;
    // Both products first, then both roundings.
    double px = x ? static_cast<double>(*x) * DrawScale.scaleX : 0.0;
    double py = y ? static_cast<double>(*y) * DrawScale.scaleY : 0.0;
    if (x)
        *x = RovUtilRound(px);
    if (y)
        *y = RovUtilRound(py);
}

void DrawScaleReset() {
    DrawScale.scaleX = 1.0;
    DrawScale.scaleY = 1.0;
    DrawScale.oneToOne = 1;
}
