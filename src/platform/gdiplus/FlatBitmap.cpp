// Flat calls on bitmaps: creation, disposal, size, format, palette and locking.
#include "BitmapObject.h"
#include "Runtime.h"

namespace Gdiplus::DllExports {

using gdiplus::BitmapObject;
using gdiplus::findImage;

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                   BYTE* scan0, GpBitmap** bitmap) {
    if (Status s = gdiplus::checkStarted(); s != Ok)
        return s;
    if (!bitmap)
        return InvalidParameter;
    std::unique_ptr<BitmapObject> created;
    if (Status s = BitmapObject::create(width, height, stride, format, scan0, &created); s != Ok)
        return s;
    // The object is published through *bitmap only after registerImage succeeds.
    BitmapObject* raw = created.release();
    if (Status s = gdiplus::registerImage(raw); s != Ok)
        return s;
    *bitmap = raw;
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image) {
    // Disposal, including any check that image is known, is left to destroyImage.
    return gdiplus::destroyImage(image);
}

namespace {

// The shared shape of the getters: find the image, check the out pointer, read one value.
template <typename T, typename Read>
GpStatus readProperty(GpImage* image, T* out, Read read) {
    BitmapObject* b = nullptr;
    // An unknown image is reported before a null out pointer is checked, and *out is untouched on
    // any failure.
    if (Status s = findImage(image, &b); s != Ok)
        return s;
    if (!out)
        return InvalidParameter;
    *out = read(*b);
    return Ok;
}

}  // namespace

GpStatus GdipGetImageWidth(GpImage* image, UINT* width) {
    // The int width is converted to UINT.
    return readProperty(image, width, [](const BitmapObject& b) { return UINT(b.width()); });
}

GpStatus GdipGetImageHeight(GpImage* image, UINT* height) {
    return readProperty(image, height, [](const BitmapObject& b) { return UINT(b.height()); });
}

GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format) {
    return readProperty(image, format, [](const BitmapObject& b) { return b.format(); });
}

GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size) {
    // Reports the palette size in bytes, from paletteBytes, for sizing the buffer given to
    // GdipGetImagePalette.
    return readProperty(image, size, [](const BitmapObject& b) { return b.paletteBytes(); });
}

GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size) {
    BitmapObject* b = nullptr;
    if (Status s = findImage(image, &b); s != Ok)
        return s;
    // Checks of palette and size are left to getPalette.
    return b->getPalette(palette, size);
}

GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette) {
    BitmapObject* b = nullptr;
    if (Status s = findImage(image, &b); s != Ok)
        return s;
    return b->setPalette(palette);
}

GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedBitmapData) {
    BitmapObject* b = nullptr;
    if (Status s = findImage(bitmap, &b); s != Ok)
        return s;
    // The rectangle, flags and format are checked by lockBits, which allows at most one active
    // lock per bitmap.
    return b->lockBits(rect, flags, format, lockedBitmapData);
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData) {
    BitmapObject* b = nullptr;
    if (Status s = findImage(bitmap, &b); s != Ok)
        return s;
    // Pairs with GdipBitmapLockBits; checks on lockedBitmapData are left to unlockBits.
    return b->unlockBits(lockedBitmapData);
}

}  // namespace Gdiplus::DllExports
