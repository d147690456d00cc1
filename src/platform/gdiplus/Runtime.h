// Start-up counting and the registry of live images behind the flat calls.
#pragma once

#include "gdiplus/GdiPlusFlat.h"

namespace gdiplus {

class BitmapObject;

// GdiplusNotInitialized while no start-up is in effect, else Ok.
Gdiplus::Status checkStarted();

// The live bitmap behind image: Ok with *out set, GdiplusNotInitialized, or InvalidParameter
// for NULL or a pointer that is not a live image.
Gdiplus::Status findImage(Gdiplus::GpImage* image, BitmapObject** out);

// Takes ownership of a new bitmap; fails with GdiplusNotInitialized when shut down meanwhile.
Gdiplus::Status registerImage(BitmapObject* bitmap);
// Removes and destroys the image; InvalidParameter when it is not live.
Gdiplus::Status destroyImage(Gdiplus::GpImage* image);

}  // namespace gdiplus
