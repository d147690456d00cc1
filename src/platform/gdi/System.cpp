// What the screen looks like to the program: its size and the contexts' capabilities.
#include <atomic>

#include "DeviceContext.h"
#include "gdi/SoftwareDc.h"

namespace {

std::atomic<int> g_screenWidth{1920};
std::atomic<int> g_screenHeight{1080};

}  // namespace

void gdiSetScreenSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    g_screenWidth = width;
    g_screenHeight = height;
}

int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN: return g_screenWidth;
    case SM_CYSCREEN: return g_screenHeight;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

int GetDeviceCaps(HDC dc, int index) {
    std::shared_ptr<gdi::Dc> d = gdi::findDc(dc);
    if (!d)
        return 0;
    switch (index) {
    // Every context here is compatible with the one screen and reports its size.
    case HORZRES: return g_screenWidth;
    case VERTRES: return g_screenHeight;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;  // more than 256 colours
    case RASTERCAPS: return 0;  // no palette device
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    default: return 0;
    }
}
