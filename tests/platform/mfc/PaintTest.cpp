// Painting through CPaintDC and a memory CDC into the dialog's surface.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "testing/UserDrivers.h"

namespace {

constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Green = RGB(0, 255, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);

class PaintingDialog : public CDialog {
public:
    PaintingDialog() : CDialog(IdExchangeDialog) {}
    int m_paints = 0;
    RECT m_invalid{};

    void OnPaint() {
        ++m_paints;
        CPaintDC dc(this);
        m_invalid = dc.m_ps.rcPaint;
        // A block drawn straight (red the first time, green after), and a blue one composed
        // in a memory context first.
        HBRUSH brush = ::CreateSolidBrush(m_paints == 1 ? Red : Green);
        RECT block = {10, 10, 30, 20};
        ::FillRect(dc, &block, brush);
        ::DeleteObject(brush);

        CDC memory;
        ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
        HBITMAP bitmap = ::CreateCompatibleBitmap(dc, 8, 8);
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        HBRUSH blue = ::CreateSolidBrush(Blue);
        RECT all = {0, 0, 8, 8};
        ::FillRect(memory, &all, blue);
        ::DeleteObject(blue);
        ::BitBlt(dc, 40, 10, 8, 8, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintingDialog, CDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

uint32_t pixel(HWND wnd, int x, int y) {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    if (!userGetSurface(wnd, &pixels, &width, &height, &stride) || x >= width || y >= height)
        return 0xDEADBEEF;
    return pixels[y * (stride / 4) + x] & 0xFFFFFF;
}

TEST(Painting, PaintContextDrawsIntoTheSurfaceWithinTheUpdate) {
    PaintingDialog dlg;
    ASSERT_TRUE(dlg.Create(IdExchangeDialog));
    dlg.Invalidate();
    dlg.UpdateWindow();
    ASSERT_GE(dlg.m_paints, 1);
    const uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF;
    EXPECT_EQ(pixel(dlg.m_hWnd, 10, 10), red);
    EXPECT_EQ(pixel(dlg.m_hWnd, 29, 19), red);
    EXPECT_NE(pixel(dlg.m_hWnd, 30, 19), red);  // FillRect leaves out right and bottom
    EXPECT_NE(pixel(dlg.m_hWnd, 9, 10), red);
    EXPECT_EQ(pixel(dlg.m_hWnd, 40, 10), blue);
    EXPECT_EQ(pixel(dlg.m_hWnd, 47, 17), blue);
    EXPECT_NE(pixel(dlg.m_hWnd, 48, 17), blue);

    // A later paint is clipped to the part invalidated.
    CRect part(0, 0, 20, 15);
    dlg.InvalidateRect(part, TRUE);
    int paints = dlg.m_paints;
    dlg.UpdateWindow();
    EXPECT_EQ(dlg.m_paints, paints + 1);
    EXPECT_EQ(dlg.m_invalid.right, 20);
    EXPECT_EQ(dlg.m_invalid.bottom, 15);
    EXPECT_EQ(pixel(dlg.m_hWnd, 19, 14), green);
    EXPECT_EQ(pixel(dlg.m_hWnd, 20, 14), red);
    EXPECT_EQ(pixel(dlg.m_hWnd, 19, 15), red);
}

}  // namespace
