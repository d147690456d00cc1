// Text: extents, backgrounds, alignment, fonts and Japanese.
#include <cstring>

#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

// Three distinct colours, so background box, glyph ink and untouched canvas can be told apart
// pixel by pixel.
constexpr COLORREF Bk = RGB(0, 0, 200);
constexpr COLORREF Ink = RGB(255, 255, 0);
constexpr COLORREF Paper = RGB(30, 30, 30);

struct TextCase {
    const char* text;
};

class TextStrings : public ::testing::TestWithParam<TextCase> {};

// In OPAQUE mode the text fills exactly its measured extent: every pixel inside differs from
// Paper, every pixel outside equals it, and some pixels are Ink.
TEST_P(TextStrings, OpaqueTextFillsExactlyItsExtentAndDrawsInk) {
    const char* text = GetParam().text;
    Canvas c(200, 60, Paper);
    SetTextColor(c.dc(), Ink);
    SetBkColor(c.dc(), Bk);
    EXPECT_EQ(GetBkMode(c.dc()), OPAQUE);  // the default
    SIZE size{};
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc(), text, int(std::strlen(text)), &size));
    EXPECT_GT(size.cx, 0);
    // The cell height must be between 14 and 20 pixels; the default font measures 16 in
    // CreateFontA's test.
    EXPECT_GE(size.cy, 14);
    EXPECT_LE(size.cy, 20);
    ASSERT_TRUE(TextOutA(c.dc(), 10, 20, text, int(std::strlen(text))));
    int ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            // The extent box sits at the TextOutA origin (10, 20) and is size.cx by size.cy.
            bool inside = x >= 10 && x < 10 + size.cx && y >= 20 && y < 20 + size.cy;
            COLORREF p = c.at(x, y);
            if (!inside)
                ASSERT_EQ(p, Paper) << "drawn outside the extent at " << x << "," << y;
            else
                ASSERT_NE(p, Paper) << "background missing at " << x << "," << y;
            ink += p == Ink;
        }
    // More than 10 Ink pixels shows glyphs were drawn, not just the background box.
    EXPECT_GT(ink, 10);
}

// Plain ASCII, punctuation, kana and kanji, and a mix of kanji, Latin and digits, all passed as
// bytes to the A functions.
INSTANTIATE_TEST_SUITE_P(Strings, TextStrings,
                         ::testing::Values(TextCase{"0.8"}, TextCase{"Hello, GDI"},
                                           TextCase{"フォーカス調整"}, TextCase{"焦点 DFS 0.512"}));

TEST(TextOutA, TransparentTextLeavesTheBackgroundAroundTheGlyphs) {
    Canvas c(100, 40, Paper);
    SetTextColor(c.dc(), Ink);
    // SetBkMode returns the previous mode, which is OPAQUE by default.
    EXPECT_EQ(SetBkMode(c.dc(), TRANSPARENT), OPAQUE);
    TextOutA(c.dc(), 2, 2, "1.0", 3);
    EXPECT_GT(pixelsOf(c, Ink).size(), 5u);
    EXPECT_TRUE(pixelsOf(c, Bk).empty());
    // Pixels away from the glyphs keep Paper, so no background box was painted.
    EXPECT_EQ(c.at(1, 1), Paper);
    EXPECT_EQ(c.at(99, 39), Paper);
}

TEST(TextOutA, JapaneseTextDrawsGlyphsNotBoxesOfTheSameShape) {
    // Two different kanji must look different: a missing glyph would draw the same box.
    Canvas a(40, 30, Paper), b(40, 30, Paper);
    for (Canvas* c : {&a, &b}) {
        SetTextColor(c->dc(), Ink);
        SetBkMode(c->dc(), TRANSPARENT);
    }
    // strlen gives the byte count of the encoded character, which is what TextOutA takes.
    TextOutA(a.dc(), 0, 0, "焦", int(std::strlen("焦")));
    TextOutA(b.dc(), 0, 0, "点", int(std::strlen("点")));
    EXPECT_GT(pixelsOf(a, Ink).size(), 10u);
    EXPECT_NE(a.snapshot(), b.snapshot());
}

TEST(TextOutA, AlignmentPlacesTheReferencePoint) {
    SIZE size{};
    Canvas probe(10, 10);
    // Measured on a probe canvas with the default font, which the fresh canvases below also use.
    GetTextExtentPoint32A(probe.dc(), "Wide", 4, &size);
    struct Case {
        UINT align;
        int left, top;  // where the extent lands for the reference point (100, 30)
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, 100, 30},
        {TA_RIGHT | TA_TOP, 100 - size.cx, 30},
        {TA_LEFT | TA_BOTTOM, 100, 30 - size.cy},
    };
    for (const Case& k : cases) {
        Canvas c(200, 60, Paper);
        SetBkColor(c.dc(), Bk);
        // SetTextAlign returns the previous alignment; a fresh context has TA_LEFT | TA_TOP.
        EXPECT_EQ(SetTextAlign(c.dc(), k.align), UINT(TA_LEFT | TA_TOP));
        TextOutA(c.dc(), 100, 30, "Wide", 4);
        // The extent's top-left and bottom-right corners are painted, while the pixels just left
        // of it and just right of it are not.
        EXPECT_NE(c.at(k.left, k.top), Paper) << k.align;
        EXPECT_NE(c.at(k.left + size.cx - 1, k.top + size.cy - 1), Paper) << k.align;
        EXPECT_EQ(c.at(k.left - 1, k.top), Paper) << k.align;
        EXPECT_EQ(c.at(k.left + size.cx, k.top + size.cy - 1), Paper) << k.align;
    }
}

TEST(TextOutA, UpdateCurrentPositionAdvancesPastTheText) {
    Canvas c(200, 40);
    SIZE size{};
    GetTextExtentPoint32A(c.dc(), "abc", 3, &size);
    // With TA_UPDATECP, TextOutA ignores its own (0, 0) and draws at the current position.
    SetTextAlign(c.dc(), TA_UPDATECP);
    MoveToEx(c.dc(), 7, 3, nullptr);
    TextOutA(c.dc(), 0, 0, "abc", 3);
    POINT pos;
    GetCurrentPositionEx(c.dc(), &pos);
    // The current position advances by the text width, so x becomes 7 + size.cx while y stays at
    // 3.
    EXPECT_EQ(pos.x, 7 + size.cx);
    EXPECT_EQ(pos.y, 3);
}

TEST(CreateFontA, HeightSelectsTheCellOrTheCharacterSize) {
    Canvas c(10, 10);
    TEXTMETRICA def{};
    ASSERT_TRUE(GetTextMetricsA(c.dc(), &def));
    EXPECT_EQ(def.tmHeight, 16);  // the system font: bold, 16 pixels a line
    EXPECT_EQ(def.tmWeight, FW_BOLD);
    struct Case {
        int height;
        int minCell, maxCell;
    };
    // A positive height asks for the cell height, so 30 gives exactly 30. A negative one asks for
    // the character height without internal leading, so -30 gives a taller cell, 31 to 40 here.
    const Case cases[] = {{30, 30, 30}, {-30, 31, 40}, {12, 12, 12}};
    for (const Case& k : cases) {
        HFONT font =
            CreateFontA(k.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(c.dc(), font);
        TEXTMETRICA tm{};
        GetTextMetricsA(c.dc(), &tm);
        EXPECT_GE(tm.tmHeight, k.minCell) << k.height;
        EXPECT_LE(tm.tmHeight, k.maxCell) << k.height;
        // Ascent plus descent makes up the whole cell.
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        SIZE size{};
        GetTextExtentPoint32A(c.dc(), "x", 1, &size);
        // The extent's height always equals the cell height of the selected font.
        EXPECT_EQ(size.cy, tm.tmHeight);
        SelectObject(c.dc(), old);
        DeleteObject(font);
    }
}

TEST(DrawTextA, CentresASingleLineAndMeasuresIt) {
    Canvas c(120, 40, Paper);
    SetBkColor(c.dc(), Bk);
    RECT calc{0, 0, 0, 0};
    // DT_CALCRECT grows calc from {0,0,0,0} to the text's size and draws nothing. The return value
    // is the text height.
    int h = DrawTextA(c.dc(), "Mid", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, calc.bottom);
    EXPECT_TRUE(pixelsOf(c, Bk).empty());  // measuring draws nothing
    RECT r{0, 0, 120, 40};
    DrawTextA(c.dc(), "Mid", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // If calc came out 30 x 16, the centred box would start at (45, 12).
    const int left = (120 - calc.right) / 2, top = (40 - calc.bottom) / 2;
    // The box's top-left pixel gets the opaque background colour Bk, and the pixels just left of
    // and above it stay Paper.
    EXPECT_EQ(c.at(left, top), Bk);
    EXPECT_EQ(c.at(left - 1, top), Paper);
    EXPECT_EQ(c.at(left, top - 1), Paper);
}

TEST(Text, MalformedUtf8AndBadArgumentsAreHandled) {
    Canvas c(100, 30);
    // A truncated multi-byte sequence, a 0xFF byte and the overlong pair C0 80, between plain
    // letters.
    const char broken[] = {'a', char(0xE3), char(0x81), 'b', char(0xFF), char(0xC0), char(0x80), 0};
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(c.dc(), broken, int(std::strlen(broken)), &size));
    EXPECT_TRUE(TextOutA(c.dc(), 0, 0, broken, int(std::strlen(broken))));
    EXPECT_TRUE(TextOutA(c.dc(), 0, 0, "abc", 2));  // only the bytes counted
    EXPECT_TRUE(TextOutA(c.dc(), 0, 0, "", 0));
    // A negative count and a null string are refused, as is a null size pointer.
    EXPECT_FALSE(TextOutA(c.dc(), 0, 0, "abc", -1));
    EXPECT_FALSE(TextOutA(c.dc(), 0, 0, nullptr, 3));
    EXPECT_FALSE(GetTextExtentPoint32A(c.dc(), "abc", 3, nullptr));
}

}  // namespace
