// Dialog units, template geometry and the real size of the native controls.
#include "DialogFixture.h"
#include "NativeProbe.h"
#include "kernel/WinKernel.h"

namespace {

// Formats a rectangle as "{left, top, right, bottom}" so that a mismatch in EXPECT_EQ prints all
// four edges at once.
std::string str(const RECT& r) {
    return "{" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
           std::to_string(r.right) + ", " + std::to_string(r.bottom) + "}";
}

// Returns the window's normal-position rectangle; length must be set to the structure's size
// before GetWindowPlacement is called.
RECT placement(HWND wnd) {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(wnd, &wp);
    return wp.rcNormalPosition;
}

}  // namespace

// Each case checks that n * num / den is rounded to the nearest integer, with halves going away
// from zero: 391 * 12 / 8 = 586.5 gives 587, and -15 * 12 / 8 = -22.5 gives -23. A zero divisor,
// or a result that does not fit in 32 bits, yields -1.
TEST(MulDivTest, RoundsHalfAwayFromZero) {
    struct Case {
        int n, num, den, want;
    } cases[] = {
        {643, 7, 4, 1125},
        {391, 12, 8, 587},
        {15, 12, 8, 23},
        {-15, 12, 8, -23},
        {15, -12, 8, -23},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {4, 1, 3, 1},
        {7, 7, 4, 12},
        {1, 1, 0, -1},
        {0x40000000, 4, 2, -1},          // 2^31 does not fit: the platform's -1
        {0x40000000, 2, 4, 0x20000000},  // the product may exceed 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, MulDiv(c.n, c.num, c.den)) << c.n << " * " << c.num << " / " << c.den;
}

// Each pixel edge is the scaled origin plus the scaled extent, not the scaled far edge. The edit
// at x 10, width 40 gets left 17.5 → 18 and width 70, so its right edge is 88, not 50 * 7 / 4 =
// 87.5 → 88 computed from the far edge. The button at 10 and 50 gets 18 + 88 = 106, where 60 * 7 /
// 4 would give 105.
TEST_F(WindowTest, ControlsSitAtTheirTemplateRectanglesInPixels) {
    // A static frame is drawn on the dialog's surface and has no widget of its own; every
    // other control here is a native one.
    enum class Drawn { Native, OnSurface };
    struct Case {
        DialogItemTemplate item;
        RECT want;
        Drawn drawn = Drawn::Native;
    } cases[] = {
        // 9 points: x * 7 / 4 and y * 12 / 8, each rounded half away from zero.
        {item(1006, WC_STATICA, "", 7, 7, 368, 322, SS_BLACKFRAME, WS_EX_STATICEDGE),
         {12, 11, 656, 494},
         Drawn::OnSurface},
        {item(1010, WC_EDITA, "", 10, 10, 40, 15, ES_RIGHT | WS_TABSTOP, WS_EX_CLIENTEDGE),
         {18, 15, 88, 38}},
        {item(1008, WC_BUTTONA, "保存", 10, 30, 50, 14, WS_TABSTOP), {18, 45, 106, 66}},
        {item(1015, WC_BUTTONA, "表示", 60, 30, 75, 11, BS_AUTOCHECKBOX), {105, 45, 236, 62}},
        {item(1005, TRACKBAR_CLASSA, "", 10, 50, 80, 14, TBS_BOTH | TBS_NOTICKS),
         {18, 75, 158, 96}},
        {item(1034, WC_STATICA, "開始：", 100, 60, 34, 9, SS_RIGHT | WS_GROUP),
         {175, 90, 235, 104}},
        {item(1031, WC_BUTTONA, "方式", 140, 5, 50, 40, BS_GROUPBOX), {245, 8, 333, 68}},
    };
    // All the controls are created in one dialog, then each one is looked up by its id.
    std::vector<DialogItemTemplate> items;
    for (const Case& c : cases)
        items.push_back(c.item);
    HWND d = create(items, 380, 340);
    for (const Case& c : cases) {
        HWND ctrl = GetDlgItem(d, c.item.id);
        EXPECT_EQ(str(c.want), str(placement(ctrl))) << "control " << c.item.id;
        NativeGeometry g{};
        // probeNative returns false when the control has no native window behind it. A frame drawn
        // on the dialog's surface must give false here.
        const bool native = probeNative(ctrl, &g);
        if (c.drawn == Drawn::OnSurface) {
            EXPECT_FALSE(native) << "control " << c.item.id << " should be drawn by the dialog";
            continue;
        }
        ASSERT_TRUE(native) << "control " << c.item.id << " has no native widget";
        // A static's label sits inside its edges; the rest fill the rectangle exactly.
        if (c.item.id != 1034) {
            EXPECT_EQ(str(c.want), str(g.allocation)) << "native widget of " << c.item.id;
        }
        // minHeight is the widget's minimum height with the size request removed. The template's
        // height must already cover it.
        EXPECT_LE(g.minHeight, c.want.bottom - c.want.top)
            << "control " << c.item.id << " wants to grow";
    }
}

TEST_F(WindowTest, ClientAreaIsTheTemplateSizeAndScalesWithThePointSize) {
    struct Case {
        short cx, cy;
        int points;
        SIZE want;
    } cases[] = {{643, 391, 9, {1125, 587}}, {208, 46, 8, {324, 61}}, {170, 62, 9, {298, 93}}};
    for (const Case& c : cases) {
        HWND d = create({}, c.cx, c.cy, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, c.points);
        RECT client{};
        ASSERT_TRUE(GetClientRect(d, &client));
        // 643 x 391 at 9 points is 1125 x 587, the same numbers as the first two MulDiv cases.
        EXPECT_EQ(c.want.cx, client.right)
            << c.cx << " x " << c.cy << " at " << c.points << " points";
        EXPECT_EQ(c.want.cy, client.bottom);
        const uint32_t* px = nullptr;
        int w = 0, h = 0, stride = 0;
        // The dialog's drawing surface must be exactly the size of its client area.
        ASSERT_TRUE(userGetSurface(d, &px, &w, &h, &stride));
        EXPECT_EQ(c.want.cx, w);
        EXPECT_EQ(c.want.cy, h);
        // Uses the same x and width (7 and 194) as the combo box in the next test, so the mapped
        // left and right edges, 11 and 313, are the edges that test expects.
        RECT du{7, 7, 7 + 194, 7 + 12};
        MapDialogRect(d, &du);
        if (c.points == 8) {
            EXPECT_EQ(str({11, 9, 313, 25}), str(du));
        }
    }
}

// The template height of 195 is the dropped-down list. The native field must stay one line tall,
// between 16 and 24 pixels, while it keeps the mapped horizontal edges.
TEST_F(WindowTest, ComboFieldIsOneLineOfItsDroppedDownRectangle) {
    HWND d = create({item(1007, WC_COMBOBOXA, "", 7, 7, 194, 195,
                          CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP)},
                    208, 46, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 8);
    NativeGeometry g{};
    ASSERT_TRUE(probeNative(GetDlgItem(d, 1007), &g));
    EXPECT_EQ(11, g.allocation.left);
    EXPECT_EQ(313, g.allocation.right);
    EXPECT_GE(g.allocation.bottom - g.allocation.top, 16);
    EXPECT_LE(g.allocation.bottom - g.allocation.top, 24);
    EXPECT_LE(g.minHeight, g.allocation.bottom - g.allocation.top);
}
