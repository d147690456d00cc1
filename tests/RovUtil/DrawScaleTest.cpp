/*
 * Checks RovUtilRound and the shared draw scale that drawing routines apply to coordinates.
 * DrawScaleSet stores x and y factors and a oneToOne flag in global state. DrawScaleApply
 * multiplies coordinates by the factors and rounds the result, and DrawScaleReset returns to 1.0.
 * Each test ends with a reset so the state does not leak into others.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DrawScale.h"
#include "RovUtil/RovUtil.h"

// Halves go towards +infinity (2.5 -> 3, -2.5 -> -2). 0.49999999999999994, the largest double
// below 0.5, must still give 0, which floor(x + 0.5) would round to 1. Out-of-range results clamp
// to INT_MAX or INT_MIN, and NaN gives 0.
TEST(RovUtilRound, HalvesGoUp) {
    struct Case {
        double x;
        int expected;
    } cases[] = {
        {2.5, 3},
        {2.4, 2},
        {2.6, 3},
        {1.5, 2},
        {0.5, 1},
        {0.49999999999999994, 0},
        {0.0, 0},
        {-0.0, 0},
        {-0.5, 0},
        {-1.5, -1},
        {-2.4, -2},
        {-2.5, -2},
        {-2.6, -3},
        {87.5, 88},
        {3.0, 3},
        {-3.0, -3},
        {4503599627370495.5, 2147483647},
        {NAN, 0},
        {-1e300, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RovUtilRound(c.x), c.expected) << c.x;
    }
}

// The previous factors come back through the out pointers, which may be null. RovUtilSetDrawScale
// changes the same state. oneToOne is 1 only when both factors are 1.0.
TEST(DrawScale, SetReportsOldFactorsAndFlagsOneToOne) {
    DrawScaleReset();
    double oldX = 0, oldY = 0;
    DrawScaleSet(0.5, 0.25, &oldX, &oldY);
    EXPECT_EQ(oldX, 1.0);
    EXPECT_EQ(oldY, 1.0);
    EXPECT_EQ(DrawScale.oneToOne, 0);
    RovUtilSetDrawScale(1.0, 1.0, &oldX, &oldY);
    EXPECT_EQ(oldX, 0.5);
    EXPECT_EQ(oldY, 0.25);
    EXPECT_EQ(DrawScale.oneToOne, 1);
    DrawScaleSet(1.0, 0.5, nullptr, nullptr);
    EXPECT_EQ(DrawScale.oneToOne, 0);
    DrawScaleSet(0.5, 1.0, nullptr, nullptr);
    EXPECT_EQ(DrawScale.oneToOne, 0);
    DrawScaleReset();
}

// At 0.5, 3 -> 1.5 -> 2 and -3 -> -1.5 -> -1. Either pointer may be null. At 0.3125, 8 -> 2.5 ->
// 3.
TEST(DrawScale, ApplyScalesAndRoundsHalfUp) {
    DrawScaleSet(0.5, 0.5, nullptr, nullptr);
    int x = 3, y = 5;
    DrawScaleApply(&x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    x = -3, y = -5;
    DrawScaleApply(&x, &y);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -2);
    x = 9;
    DrawScaleApply(&x, nullptr);
    EXPECT_EQ(x, 5);
    y = 7;
    DrawScaleApply(nullptr, &y);
    EXPECT_EQ(y, 4);
    DrawScaleApply(nullptr, nullptr);

    DrawScaleSet(0.3125, 0.3125, nullptr, nullptr);  // a capture width of 2048
    x = 8;
    DrawScaleApply(&x, nullptr);
    EXPECT_EQ(x, 3);

    DrawScaleReset();
    x = 1234, y = -77;
    DrawScaleApply(&x, &y);
    EXPECT_EQ(x, 1234);
    EXPECT_EQ(y, -77);
}
