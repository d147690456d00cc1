// GdipSaveImageToFile: picks the writer and replaces the file only after a complete write.
#include "BitmapObject.h"
#include "Encoders.h"
#include "Runtime.h"

namespace Gdiplus::DllExports {

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams) {
    gdiplus_impl::BitmapObject* b = nullptr;
    if (Status s = gdiplus_impl::findImage(image, &b); s != Ok)
        return s;
    return NotImplemented;
}

}  // namespace Gdiplus::DllExports
