// The sunken edges of statics drawn into the dialog's surface.
#include "SunkenEdge.h"

#include "gdi/WinGdi.h"

namespace user {

void drawSunkenEdge(HDC dc, RECT r, int width) {
    // Outer ring: shadow above and left, white below and right; a client edge adds an inner
    // ring of dark shadow and light.
    const COLORREF rings[2][2] = {{RGB(160, 160, 160), RGB(255, 255, 255)},
                                  {RGB(105, 105, 105), RGB(227, 227, 227)}};
    for (int i = 0; i < width && i < 2; ++i) {
        if (r.right - r.left < 2 || r.bottom - r.top < 2)
            return;
        HBRUSH topLeft = CreateSolidBrush(rings[i][0]), bottomRight = CreateSolidBrush(rings[i][1]);
        RECT top{r.left, r.top, r.right - 1, r.top + 1},
            left{r.left, r.top, r.left + 1, r.bottom - 1};
        RECT bottom{r.left, r.bottom - 1, r.right, r.bottom},
            right{r.right - 1, r.top, r.right, r.bottom};
        FillRect(dc, &top, topLeft);
        FillRect(dc, &left, topLeft);
        FillRect(dc, &bottom, bottomRight);
        FillRect(dc, &right, bottomRight);
        DeleteObject(topLeft);
        DeleteObject(bottomRight);
        InflateRect(&r, -1, -1);
    }
}

}  // namespace user
