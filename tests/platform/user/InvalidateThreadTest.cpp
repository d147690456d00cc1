// InvalidateRect from another thread while the dialog paints on the user-interface thread.
#include "DialogFixture.h"

#include <atomic>
#include <thread>

TEST_F(WindowTest, InvalidationsFromAnotherThreadMergeIntoOnePaint) {
    std::thread::id painter;
    int paints = 0;
    RECT lastBox{};
    m_handler = [&](HWND wnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT)
            return std::nullopt;
        painter = std::this_thread::get_id();
        ++paints;
        PAINTSTRUCT ps;
        BeginPaint(wnd, &ps);
        lastBox = ps.rcPaint;
        EndPaint(wnd, &ps);
        return 0;
    };
    HWND d = create({}, 200, 120);
    // Clears any paints made while the dialog was being created, so only the paints caused by the
    // thread are counted.
    paints = 0;
    // The user-interface thread handles nothing while the other thread invalidates.
    std::thread streaming([d] {
        for (int i = 0; i < 1000; ++i) {
            // Left edges run from 0 to 299 and each rectangle is 4 pixels wide, so the union of
            // all the rectangles spans 0 to 303.
            const RECT r{i % 300, 10, i % 300 + 4, 20};
            InvalidateRect(d, &r, FALSE);
        }
        InvalidateRect(nullptr, nullptr, FALSE);  // before the window exists: nothing
    });
    streaming.join();
    // Pending work is handled only here, on this thread, so all 1000 invalidations merge into a
    // single WM_PAINT whose rcPaint is their union.
    userProcessPending();
    EXPECT_EQ(1, paints);
    EXPECT_EQ(std::this_thread::get_id(), painter);
    EXPECT_EQ(0, lastBox.left);
    EXPECT_EQ(303, lastBox.right);
}

TEST_F(WindowTest, ThreadInvalidatesWhileTheDialogPaints) {
    std::atomic<int> paints{0};
    m_handler = [&](HWND wnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        // The blue level follows the paint count, so successive paints fill with different
        // colours.
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, paints % 256));
        FillRect(dc, &ps.rcPaint, brush);
        DeleteObject(brush);
        EndPaint(wnd, &ps);
        ++paints;
        return 0;
    };
    HWND d = create({}, 368, 322);
    std::atomic<bool> done{false};
    std::thread streaming([&] {
        for (int i = 0; i < 3000; ++i) {
            const RECT video{2, 2, 642, 482}, graph{650, 2, 700, 100};
            InvalidateRect(d, &video, FALSE);
            // Every seventh invalidation of the graph asks for the background to be erased.
            InvalidateRect(d, &graph, i % 7 == 0);
            if (i % 100 == 0)
                std::this_thread::yield();
        }
        done = true;
    });
    // Keeps handling events while the other thread is still invalidating, so paints and
    // invalidations interleave.
    while (!done)
        userProcessPending();
    streaming.join();
    // Handles the invalidations made after the last pass of the loop.
    userProcessPending();
    EXPECT_GT(paints.load(), 0);
    // Everything asked for was painted: nothing is left pending.
    const int before = paints;
    userProcessPending();
    EXPECT_EQ(before, paints.load());
}
