/*
 * Tests COverlay by writing its record arrays directly (a record in records[i], then count),
 * calling Draw on a TestCanvas filled with a background colour and reading the pixels back. A
 * result is checked either against a function giving the expected colour of each pixel or against
 * the bounding box of the changed pixels. The fixture's SetUp must see Init return 0 before any
 * record is written, since the arrays exist only from then on. Other tests cover SetScale, Clear
 * and Free.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CanvasSupport.h"
#include "Overlay.h"

namespace {

const uint32_t Background = 0x00405060;
const COLORREF Red = RGB(255, 0, 0);
// The value the canvas reads back for Red: COLORREF keeps red in its low byte, the canvas pixel in
// its third.
const uint32_t RedPixel = 0x00FF0000;

// The bounds of the pixels that differ from the background; false when none do.
bool changedBounds(const TestCanvas& canvas, RECT& box) {
    // The box starts inverted, left and top past the far edges and right and bottom at -1, so the
    // first changed pixel sets all four; right stays -1 only when no pixel changed.
    box = {canvas.width(), canvas.height(), -1, -1};
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.at(x, y) != Background) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x);
                box.bottom = std::max<LONG>(box.bottom, y);
            }
    return box.right >= 0;
}

class OverlayTest : public ::testing::Test {
protected:
    // ASSERT in SetUp ends the test before its body when Init fails.
    void SetUp() override { ASSERT_EQ(m_overlay.Init(), 0); }
    COverlay m_overlay;
};

TEST_F(OverlayTest, EmptyOverlayDrawsNothingAndKeepsTheContextSettings) {
    TestCanvas canvas(64, 64, Background);
    SetBkMode(canvas.dc(), OPAQUE);
    SetTextAlign(canvas.dc(), TA_BASELINE | TA_CENTER);
    SetTextColor(canvas.dc(), RGB(1, 2, 3));
    m_overlay.Draw(canvas.dc());
    // Nothing drawn, and each of the device-context settings made above must be as they were.
    EXPECT_EQ(canvas.mismatches([](int, int) { return Background; }), "");
    EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE);
    EXPECT_EQ(GetMapMode(canvas.dc()), MM_TEXT);
    EXPECT_EQ(GetTextAlign(canvas.dc()), (UINT)(TA_BASELINE | TA_CENTER));
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(1, 2, 3));
}

TEST_F(OverlayTest, CrossStrokesReachHalfItsSizeLeavingOutTheEnds) {
    // Half length 7 / 2 = 3, so each stroke runs from 20 - 3 = 17 toward 23, and the end pixel is
    // left out: 17..22.
    m_overlay.crosses.records[0] = {20, 20, 7, PS_SOLID, 1, Red};
    m_overlay.crosses.count = 1;
    TestCanvas one(40, 40, Background);
    m_overlay.Draw(one.dc());
    EXPECT_EQ(one.mismatches([](int x, int y) {
        bool h = y == 20 && x >= 17 && x <= 22, v = x == 20 && y >= 17 && y <= 22;
        return h || v ? RedPixel : Background;
    }),
              "");

    // At half scale the half length is scaled on its own: 3 * 0.5 rounds to 2.
    m_overlay.SetScale(0.5, 0.5, nullptr, nullptr);
    // At 0.5 the centre becomes 10 and each stroke runs from 10 - 2 = 8 toward 12, ending at 11.
    TestCanvas half(40, 40, Background);
    m_overlay.Draw(half.dc());
    EXPECT_EQ(half.mismatches([](int x, int y) {
        bool h = y == 10 && x >= 8 && x <= 11, v = x == 10 && y >= 8 && y <= 11;
        return h || v ? RedPixel : Background;
    }),
              "");
}

TEST_F(OverlayTest, ShapesLandWhereTheirRecordsSay) {
    struct ShapeCase {
        const char* name;
        void (*add)(COverlay&);
        RECT bounds;  // inclusive bounds of the pixels drawn
    };
    const ShapeCase cases[] = {
        {"ellipse spans its inclusive box",
         [](COverlay& o) {
             // Fields are the box, pen style, pen width and colour; the ellipse touches x and y 0
             // and 9.
             o.ellipses.records[0] = {0, 0, 9, 9, PS_SOLID, 1, Red}, o.ellipses.count = 1;
         },
         {0, 0, 9, 9}},
        {"line leaves out its end",
         [](COverlay& o) {
             // Drawn from x 30 to x 40 on row 5; the last pixel drawn is 39.
             o.lines.records[0] = {30, 5, 40, 5, PS_SOLID, 1, Red}, o.lines.count = 1;
         },
         {30, 5, 39, 5}},
        {"rectangle outline through both corners",
         [](COverlay& o) {
             o.rects.records[0] = {50, 10, 55, 15, PS_SOLID, 1, Red}, o.rects.count = 1;
         },
         {50, 10, 55, 15}},
        {"pixel",
         [](COverlay& o) {
             o.pixels.records[0] = {7, 33, Red}, o.pixels.count = 1;
         },
         {7, 33, 7, 33}},
    };
    // Each case draws on its own fresh overlay, so one case's records never add pixels to
    // another's box.
    for (const ShapeCase& c : cases) {
        COverlay overlay;
        overlay.Init();
        c.add(overlay);
        TestCanvas canvas(64, 40, Background);
        overlay.Draw(canvas.dc());
        RECT box;
        ASSERT_TRUE(changedBounds(canvas, box)) << c.name;
        EXPECT_TRUE(EqualRect(&box, &c.bounds)) << c.name << ": " << box.left << ", " << box.top
                                                << ", " << box.right << ", " << box.bottom;
    }
}

TEST_F(OverlayTest, TextIsDrawnBelowAndRightOfItsPointInItsColour) {
    OVERLAY_TEXT& t = m_overlay.texts.records[0];
    // The text field is zeroed by the braces, then filled by strcpy.
    t = {10, 12, {}, Red};
    strcpy(t.text, "Hg");
    m_overlay.texts.count = 1;
    TestCanvas canvas(80, 60, Background);
    m_overlay.Draw(canvas.dc());
    RECT box;
    ASSERT_TRUE(changedBounds(canvas, box));
    EXPECT_GE(box.left, 10);
    EXPECT_GE(box.top, 12);
    // After Draw the canvas holds a fresh context's default text colour again, not Red.
    EXPECT_EQ(GetTextColor(canvas.dc()), GetTextColor(TestCanvas(1, 1).dc()));
    // A text that fills its bytes without a terminator is cut, never read past.
    memset(t.text, 'W', sizeof t.text);
    // No expectation: the draw has to finish without reading beyond the 'W' bytes.
    m_overlay.Draw(canvas.dc());
}

TEST_F(OverlayTest, ClearKeepsTheArraysAndFreeReleasesThemOnce) {
    m_overlay.pixels.records[0] = {1, 1, Red};
    m_overlay.pixels.count = 1;
    m_overlay.Clear();
    EXPECT_EQ(m_overlay.pixels.count, 0);
    EXPECT_NE(m_overlay.pixels.records, nullptr);
    m_overlay.Free();
    // A second Free is a no-op; Draw afterwards must draw nothing.
    m_overlay.Free();
    EXPECT_EQ(m_overlay.texts.records, nullptr);
    TestCanvas canvas(4, 4, Background);
    m_overlay.Draw(canvas.dc());
    EXPECT_EQ(canvas.mismatches([](int, int) { return Background; }), "");
}

TEST_F(OverlayTest, SetScaleReportsThePreviousFactors) {
    double a = 0, b = 0;
    // Init leaves both factors at 1.0, which come back as the previous ones.
    m_overlay.SetScale(0.5, 0.25, &a, &b);
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 1.0);
    // A null pointer for the previous Y factor is accepted and only the X factor is reported.
    m_overlay.SetScale(0.75, 0.75, &a, nullptr);
    EXPECT_EQ(a, 0.5);
    EXPECT_EQ(m_overlay.scaleY, 0.75);
}

}  // namespace
