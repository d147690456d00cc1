// Two threads drawing into two contexts at once share the font cache and object table.
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Canvas.h"

namespace {

// Deterministic for a given seed. Each of the 40 rounds creates a pen of width 1 to 3 and a font
// of character height 10 to 21, draws with them, and deletes both. Two threads running this churn
// the shared object table and font cache at the same time.
void drawAll(HDC dc, int seed) {
    for (int i = 0; i < 40; ++i) {
        HPEN pen = CreatePen(PS_SOLID, 1 + i % 3, RGB(i, seed, 0));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, i, 0, nullptr);
        LineTo(dc, 100 - i, 60);
        HFONT font = CreateFontA(-(10 + (i + seed) % 12), 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0,
                                 0, "Sans");
        HGDIOBJ oldFont = SelectObject(dc, font);
        TextOutA(dc, 2, i, "焦点 0.25", int(sizeof("焦点 0.25") - 1));
        SelectObject(dc, oldFont);
        DeleteObject(font);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

TEST(Threads, TwoContextsDrawnAtOnceMatchTheSameDrawingDoneAlone) {
    Canvas a(100, 60), b(100, 60), alone(100, 60);
    std::thread t1([&] { drawAll(a.dc(), 7); });
    std::thread t2([&] { drawAll(b.dc(), 7); });
    t1.join();
    t2.join();
    // The reference is drawn only after both threads have joined. Any interference between them
    // shows as a pixel difference from it.
    drawAll(alone.dc(), 7);
    EXPECT_EQ(a.snapshot(), alone.snapshot());
    EXPECT_EQ(b.snapshot(), alone.snapshot());
}

}  // namespace
