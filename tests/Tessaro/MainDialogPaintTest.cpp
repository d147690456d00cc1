/*
 * Paints the main dialog over a loaded still frame and a focus history, then reads screen pixels
 * back from the live picture, graph and zoom panels. MainDialogPaint empties the history in both
 * SetUp and TearDown. Paint appends its values only inside Run, after the dialog's own set-up has
 * emptied the history, then repaints, runs the check and closes with Escape. GraphPixel and
 * VideoPixel take coordinates relative to the panel's top-left corner, so expected positions read
 * as picture or graph coordinates. Alongside these tests sit a table test of GraphRow and a test
 * of how mouse positions map to image pixels.
 */
#include <cmath>
#include <limits>

#include "FocusHistory.h"
#include "MainDialogFixture.h"

namespace {

// Expected colours as 0xRRGGBB read back by Pixel: grey for grid lines, green for the graph's
// values, red for the processing-area frame and the cursor cross.
constexpr uint32_t kGrey = 0x969696;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kRed = 0xFF0000;

class MainDialogPaint : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        FocusHistory.Reset();
    }
    // The frame is unloaded and the history emptied before the base tear-down, so neither leaks
    // into the next test.
    void TearDown() override {
        UnloadFrame();
        FocusHistory.Reset();
        MainDialogTest::TearDown();
    }

    // Runs the dialog, with a history of values appended once set-up has emptied it, paints,
    // and hands the dialog to check; the dialog is then closed.
    void Paint(const std::vector<double>& history,
               const std::function<void(CTessaroDlg&, HWND)>& check) {
        Run([&](CTessaroDlg& d, HWND dlg) {
            for (double v : history)
                FocusHistory.Append(v);
            Repaint(dlg);
            check(d, dlg);
            userPressKey(dlg, VK_ESCAPE);
        });
    }

    // Panel rectangles include their right and bottom pixels, hence the + 1.
    static int GraphWidth() { return ViewPanels.graph.right - ViewPanels.graph.left + 1; }
    static uint32_t GraphPixel(HWND dlg, int x, int y) {
        return Pixel(dlg, ViewPanels.graph.left + x, ViewPanels.graph.top + y);
    }
    static uint32_t VideoPixel(HWND dlg, int x, int y) {
        return Pixel(dlg, ViewPanels.video.left + x, ViewPanels.video.top + y);
    }
};

TEST(GraphRowRule, MatchesTheDocumentedExamples) {
    // Each pair maps a value to its expected graph row. Values a little above 1.0 reach the top
    // (1.1 on row 0). Larger ones, up to 1e300, land on row 1. Negative ones go below row 300.
    const std::pair<double, int> cases[] = {{1.0, 25},  {0.8, 74},  {0.5, 150},  {0.4, 174},
                                            {0.1, 250}, {0.0, 275}, {1.05, 13},  {1.1, 0},
                                            {1.2, 1},   {1.5, 1},   {-0.2, 324}, {1e300, 1}};
    for (const auto& [v, row] : cases)
        EXPECT_EQ(GraphRow(v), row) << v;
    // Only requires a row past 300 for a huge negative value, i.e. past the bottom of the panel.
    EXPECT_GT(GraphRow(-1e300), 300) << "far below the panel, clipped, never undefined";
}

TEST_F(MainDialogPaint, LivePictureFillsTheDisplaySizeFromThePanelsCorner) {
    // Quadrants of a 1920 x 1080 frame land in the quadrants of a 640 x 360 picture.
    LoadFrame(1920, 1080, [](int x, int y) {
        return x < 960 ? (y < 540 ? 0xFF0000u : 0x0000FFu) : (y < 540 ? 0x00FF00u : 0xFFFFFFu);
    });
    Paint({}, [](CTessaroDlg&, HWND dlg) {
        EXPECT_EQ(ImgAcqCtrl.m_DisplayScale.width, 640);
        EXPECT_EQ(VideoPixel(dlg, 5, 5), 0xFF0000u);
        EXPECT_EQ(VideoPixel(dlg, 634, 5), 0x00FF00u);
        EXPECT_EQ(VideoPixel(dlg, 5, 354), 0x0000FFu);
        EXPECT_EQ(VideoPixel(dlg, 634, 354), 0xFFFFFFu);
        EXPECT_EQ(VideoPixel(dlg, 319, 179), 0xFF0000u);
        EXPECT_EQ(VideoPixel(dlg, 320, 180), 0xFFFFFFu);
    });
}

TEST_F(MainDialogPaint, RegionFramesFollowTheMethodAndTheShowFlag) {
    settings.Area = {100, 50, 40, 30};
    settings.WhiteArea = {300, 200, 20, 20};
    settings.BlackArea = {400, 200, 20, 20};
    settings.AreaColor = RGB(255, 0, 0);
    settings.WhiteAreaColor = RGB(0, 0, 255);
    settings.BlackAreaColor = RGB(0, 255, 0);
    struct Case {
        int mode, show;
        bool area, others;
    };
    // Mode 0 with show on frames only the processing area. Mode 1 with show on frames all three.
    // Mode 1 with show off frames none. SCOPED_TRACE labels each case as mode * 10 + show, e.g.
    // 11.
    for (const Case c :
         {Case{0, 1, true, false}, Case{1, 1, true, true}, Case{1, 0, false, false}}) {
        SCOPED_TRACE(c.mode * 10 + c.show);
        settings.AdjustMode = c.mode;
        settings.AreaDisp = c.show;
        LoadFrame(640, 480, [](int, int) { return 0x808080u; });
        Paint({}, [&](CTessaroDlg& d, HWND dlg) {
            const uint32_t grey = 0x808080;
            // (100, 50) is the area's top-left corner and (139, 79) its bottom-right, at x + width
            // - 1 = 139 and y + height - 1 = 79.
            EXPECT_EQ(VideoPixel(dlg, 100, 50), c.area ? kRed : grey);
            EXPECT_EQ(VideoPixel(dlg, 139, 79), c.area ? kRed : grey);
            EXPECT_EQ(VideoPixel(dlg, 120, 65), grey) << "a frame, not a fill";
            EXPECT_EQ(VideoPixel(dlg, 300, 210), c.others ? 0x0000FFu : grey);
            EXPECT_EQ(VideoPixel(dlg, 419, 219), c.others ? 0x00FF00u : grey);
            // Swatches: the processing area's always, the others in MTF.
            EXPECT_EQ(Pixel(dlg, d.m_rcAreaSwatch.left + 5, d.m_rcAreaSwatch.top + 5), kRed);
            EXPECT_EQ(
                Pixel(dlg, d.m_rcWhiteSwatch.left + 5, d.m_rcWhiteSwatch.top + 5) == 0x0000FFu,
                c.mode != 0);
        });
        // Unloaded on each pass so the next LoadFrame starts from no frame.
        UnloadFrame();
    }
}

TEST_F(MainDialogPaint, FramesLandOnTheirPixelsAtHalfScale) {
    // At half scale the 1280 x 960 frame becomes 640 x 480. The area's corner (200, 100) lands on
    // picture pixel (100, 50), and its right edge (200 + 80) / 2 - 1 on column 139.
    settings.Area = {200, 100, 80, 60};
    settings.AreaColor = RGB(255, 0, 0);
    LoadFrame(1280, 960, [](int, int) { return 0x808080u; });
    Paint({}, [](CTessaroDlg&, HWND dlg) {
        EXPECT_EQ(VideoPixel(dlg, 100, 50), kRed);
        EXPECT_EQ(VideoPixel(dlg, 139, 50), kRed);
        EXPECT_EQ(VideoPixel(dlg, 120, 65), 0x808080u);
    });
}

// Each image pixel's colour names its position, so the zoom's crop can be read back.
uint32_t PositionColour(int x, int y) {
    // The low 8 bits of x go into red and the low 8 bits of y into green. The high bits of x go
    // into blue bits 4 to 7 and those of y into bits 0 to 3, so each position in an image under
    // 4096 pixels per side has its own colour.
    return static_cast<uint32_t>((x & 0xFF) << 16 | (y & 0xFF) << 8 | (x >> 8) << 4 | (y >> 8));
}

TEST_F(MainDialogPaint, ZoomShowsACropAroundTheCursorKeptInsideTheImage) {
    LoadFrame(640, 480, PositionColour);
    Paint({}, [](CTessaroDlg& d, HWND dlg) {
        const RECT& zoom = ViewPanels.zoom;
        const int zW = zoom.right - zoom.left + 1;
        const int zH = zoom.bottom - zoom.top + 1;
        struct Case {
            int cx, cy, sx, sy;
        };
        // Cursor near the bottom-left: the crop is pushed to x 0 and up to 480 - zH. At the centre
        // it is centred on the cursor. At the top-right corner it is pushed to 640 - zW and y 0.
        // The zoom shows the crop at one image pixel per screen pixel.
        for (const Case c : {Case{10, 470, 0, 480 - zH}, Case{320, 240, 320 - zW / 2, 240 - zH / 2},
                             Case{639, 0, 640 - zW, 0}}) {
            userMouse(dlg, WM_MOUSEMOVE, ViewPanels.video.left + c.cx, ViewPanels.video.top + c.cy);
            userProcessPending();
            EXPECT_EQ(d.m_nCursorX, c.cx);
            EXPECT_EQ(Pixel(dlg, zoom.left, zoom.top), PositionColour(c.sx, c.sy))
                << c.cx << "," << c.cy;
            // A mouse move invalidates the panel with right and bottom left out, as the
            // invalidation call takes them: the crop's last row and column stay as they were.
            EXPECT_EQ(Pixel(dlg, zoom.right - 1, zoom.bottom - 1),
                      PositionColour(c.sx + zW - 2, c.sy + zH - 2));
        }
    });
}

TEST_F(MainDialogPaint, ZoomOverASmallImageReadsNothingOutsideIt) {
    LoadFrame(64, 48, [](int, int) { return 0x808080u; });
    Paint({}, [](CTessaroDlg&, HWND dlg) {
        userMouse(dlg, WM_MOUSEMOVE, ViewPanels.video.left + 30, ViewPanels.video.top + 20);
        userProcessPending();
        // The crop starts left of and above the image: the picture lies at the panel's
        // lower right, and the rest of the panel is background.
        const RECT& zoom = ViewPanels.zoom;
        EXPECT_EQ(Pixel(dlg, zoom.left + 5, zoom.top + 5), 0x000000u);
        // The 64 x 48 picture ends at the panel's lower right, so 20 pixels in from the corner is
        // inside it and 70 pixels in from the right is past its 64 columns.
        EXPECT_EQ(Pixel(dlg, zoom.right - 20, zoom.bottom - 20), 0x808080u);
        EXPECT_EQ(Pixel(dlg, zoom.right - 70, zoom.bottom - 20), 0x000000u);
    });
}

TEST_F(MainDialogPaint, CrossMarksTheCursorOnlyWhileFrozen) {
    LoadFrame(640, 480, [](int, int) { return 0x808080u; });
    Paint({}, [](CTessaroDlg& d, HWND dlg) {
        const int x = ViewPanels.video.left + 200, y = ViewPanels.video.top + 100;
        userMouse(dlg, WM_MOUSEMOVE, x, y);
        Repaint(dlg);
        EXPECT_EQ(Pixel(dlg, x + 5, y), 0x808080u) << "tracking: no cross";
        // A click inside the picture freezes it and draws a red cross through the cursor; a second
        // click releases it, so the pixel 5 to the right is grey again.
        userMouse(dlg, WM_LBUTTONDOWN, x, y);
        Repaint(dlg);
        EXPECT_TRUE(d.m_bFrozen);
        EXPECT_EQ(Pixel(dlg, x + 5, y), kRed);
        EXPECT_EQ(Pixel(dlg, x, y - 5), kRed);
        // Frozen: moving changes neither the cursor nor the statics.
        userMouse(dlg, WM_MOUSEMOVE, x + 50, y + 50);
        EXPECT_EQ(d.m_nCursorX, 200);
        EXPECT_EQ(ItemText(dlg, IDC_CURSOR_X), "200");
        userMouse(dlg, WM_LBUTTONDOWN, x, y);
        Repaint(dlg);
        EXPECT_EQ(Pixel(dlg, x + 5, y), 0x808080u);
    });
}

TEST_F(MainDialogPaint, GraphHasItsGridLabelsAndCurrentValue) {
    LoadFrame(640, 480, [](int, int) { return 0x808080u; });
    Paint({}, [](CTessaroDlg&, HWND dlg) {
        // Grid lines every 50 rows from 25 to 275, one pixel thick: the row below each is black.
        // Each line's label is searched for in a 20 x 12 box just below it.
        for (int y : {25, 75, 125, 175, 225, 275}) {
            EXPECT_EQ(GraphPixel(dlg, 100, y), kGrey) << y;
            EXPECT_EQ(GraphPixel(dlg, 100, y + 1), 0u) << y;
            // The label hangs below its line at the left.
            bool label = false;
            for (int dy = 2; dy < 14 && !label; ++dy)
                for (int dx = 0; dx < 20 && !label; ++dx)
                    label = GraphPixel(dlg, dx, y + dy) != 0;
            EXPECT_TRUE(label) << y;
        }
        bool value = false;
        for (int dy = 0; dy < 14 && !value; ++dy)
            for (int dx = 0; dx < 40 && !value; ++dx)
                value = GraphPixel(dlg, dx, dy) == kGreen;
        EXPECT_TRUE(value) << "current value in green at the top left";
        // The bitmap's last column is not copied: the panel's frame interior shows there.
        EXPECT_NE(GraphPixel(dlg, GraphWidth() - 1, 25), kGrey);
    });
}

TEST_F(MainDialogPaint, HistoryIsOnePixelPerValueEndingAtTheRight) {
    LoadFrame(640, 480, [](int, int) { return 0x808080u; });
    // 300 values of 0.5 put a flat line on row 150. The history ends at the panel's right, so
    // value 299 falls on the uncopied last column, 298 (1.0) on column gW - 2 at row 25, and 297
    // (0.5) on gW - 3.
    std::vector<double> full(300, 0.5);
    full[298] = 1.0;
    full[299] = 0.8;
    Paint(full, [](CTessaroDlg&, HWND dlg) {
        const int gW = GraphWidth();
        EXPECT_LT(gW, 300) << "the oldest values fall left of the panel";
        EXPECT_EQ(GraphPixel(dlg, 60, 150), kGreen);
        EXPECT_EQ(GraphPixel(dlg, gW - 3, 150), kGreen);
        EXPECT_EQ(GraphPixel(dlg, gW - 2, 25), kGreen) << "1.0 on row 25";
        EXPECT_EQ(GraphPixel(dlg, 60, 149), 0u);
    });
}

TEST_F(MainDialogPaint, FewOrNonFiniteValuesDrawNoSegmentsToThem) {
    LoadFrame(640, 480, [](int, int) { return 0x808080u; });
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::vector<double>> histories = {{}, {0.5}, {0.5, nan, 0.5, inf}};
    for (const auto& history : histories) {
        Paint(history, [](CTessaroDlg&, HWND dlg) {
            const int gW = GraphWidth();
            // Checks the five columns before the uncopied last one on row 150. An empty history, a
            // single 0.5, and 0.5 values next to NaN and infinity must leave them without green.
            for (int x = gW - 6; x < gW - 1; ++x)
                EXPECT_NE(GraphPixel(dlg, x, 150), kGreen) << x;
        });
    }
}

TEST_F(MainDialogPaint, NoImageStoresTheWindowAndPaintsNothingMore) {
    // Cleared before Run and no frame loaded. Painting then only stores the dialog's window: no
    // grid line appears on row 25. Closing the dialog resets it to null.
    ViewPanels.hWnd.store(nullptr);
    Paint({0.5, 0.5}, [](CTessaroDlg&, HWND dlg) {
        EXPECT_EQ(ViewPanels.hWnd.load(), dlg);
        EXPECT_NE(GraphPixel(dlg, 100, 25), kGrey);
    });
    EXPECT_EQ(ViewPanels.hWnd.load(), nullptr) << "forgotten as the dialog went";
}

TEST_F(MainDialogTest, MouseMapsPanelPixelsToImagePixelsAtTheDisplayScale) {
    // A 1280 x 960 capture is shown at half size, so panel pixel (101, 3) maps to image pixel
    // (202, 6).
    SetCaptureSize(1280, 960);
    Run([](CTessaroDlg& d, HWND dlg) {
        const RECT& video = ViewPanels.video;
        userMouse(dlg, WM_MOUSEMOVE, video.left + 101, video.top + 3);
        EXPECT_EQ(d.m_nCursorX, 202);
        EXPECT_EQ(d.m_nCursorY, 6);
        EXPECT_EQ(ItemText(dlg, IDC_CURSOR_X), "202");
        EXPECT_EQ(ItemText(dlg, IDC_CURSOR_Y), "6");
        // Outside the panel nothing changes, and a click there freezes nothing.
        userMouse(dlg, WM_MOUSEMOVE, video.right + 1, video.top + 3);
        EXPECT_EQ(d.m_nCursorX, 202);
        userMouse(dlg, WM_LBUTTONDOWN, video.left - 1, video.top);
        EXPECT_FALSE(d.m_bFrozen);
        // The panel's bounds are inclusive.
        userMouse(dlg, WM_LBUTTONDOWN, video.right, video.bottom);
        EXPECT_TRUE(d.m_bFrozen);
        userPressKey(dlg, VK_ESCAPE);
    });
}

}  // namespace
