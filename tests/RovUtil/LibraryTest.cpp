#include <gtest/gtest.h>

#include "CanvasSupport.h"
#include "DrawScale.h"
#include "Overlay.h"
#include "RovUtil/RovUtil.h"

namespace {

// One test walks the library through its whole life: each initialisation spends a second
// calibrating the time-stamp counter.
TEST(LibraryTest, InitialiseAndTerminateLifecycle) {
    double a = -1, b = -1;
    RovUtilTerminate();  // never initialised: nothing happens
    RovUtilOverlaySetScale(0.5, 0.5, &a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(g_pOverlay, nullptr);

    RovUtilSetDrawScale(0.5, 0.5, nullptr, nullptr);
    DWORD start = GetTickCount();
    ASSERT_EQ(RovUtilInitialize(), ROV_OK);
    EXPECT_GE(GetTickCount() - start, 1000u);
    EXPECT_EQ(DrawScale.oneToOne, 1);
    EXPECT_EQ(DrawScale.scaleX, 1.0);
    ASSERT_NE(g_pOverlay, nullptr);

    RovUtilOverlaySetScale(0.5, 0.5, &a, &b);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 1.0);
    RovUtilOverlaySetScale(0.75, 0.75, &a, &b);
    EXPECT_EQ(a, 0.5);
    RovUtilOverlayClear();
    TestCanvas canvas(16, 16, 0x123456);
    RovUtilOverlayDraw(canvas.dc());
    EXPECT_EQ(canvas.mismatches([](int, int) { return 0x123456u; }), "");

    // Terminating keeps the drawing scale and drops the overlay; a second terminate is a no-op.
    RovUtilSetDrawScale(0.5, 0.5, nullptr, nullptr);
    RovUtilTerminate();
    EXPECT_EQ(g_pOverlay, nullptr);
    EXPECT_EQ(DrawScale.scaleX, 0.5);
    a = -1;
    RovUtilOverlaySetScale(2, 2, &a, &b);
    RovUtilOverlayClear();
    RovUtilOverlayDraw(canvas.dc());
    EXPECT_EQ(a, -1);
    RovUtilTerminate();

    // Initialising again starts from 1:1 with a fresh overlay.
    ASSERT_EQ(RovUtilInitialize(), ROV_OK);
    EXPECT_EQ(DrawScale.oneToOne, 1);
    RovUtilOverlaySetScale(1, 1, &a, &b);
    EXPECT_EQ(a, 1.0);
    RovUtilTerminate();
    EXPECT_EQ(g_pOverlay, nullptr);
}

TEST(LibraryTest, OverlayCreateReportsThroughResultCodes) {
    EXPECT_EQ(OverlayCreate(nullptr), ROV_ERR_NULL_POINTER);
    COverlay* overlay = nullptr;
    ASSERT_EQ(OverlayCreate(&overlay), ROV_OK);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->capacity, 5000);
    EXPECT_NE(overlay->texts.records, nullptr);
    EXPECT_EQ(overlay->texts.count, 0);
    delete overlay;
}

}  // namespace
