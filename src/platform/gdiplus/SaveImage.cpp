// GdipSaveImageToFile: encodes the whole file in memory, then replaces the target.
#include "BitmapObject.h"
#include "Encoders.h"
#include "ImageWriters.h"
#include "Runtime.h"

#include "kernel/ReplacementFile.h"
#include "kernel/WinKernel.h"

#include <string>

using namespace Gdiplus;

namespace gdiplus {

namespace {

// The JPEG quality asked for by params, if any; unknown parameters are ignored.
Status readQuality(const EncoderParameters* params, int* quality) {
    for (UINT i = 0; params && i < params->Count; ++i) {
        const EncoderParameter& p = params->Parameter[i];
        if (p.Guid != EncoderQuality)
            continue;
        if (p.Type != EncoderParameterValueTypeLong || p.NumberOfValues != 1 || !p.Value)
            return InvalidParameter;
        ULONG value = *static_cast<const ULONG*>(p.Value);
        if (value > 100)
            return InvalidParameter;
        *quality = int(value);
    }
    return Ok;
}

// The path in the ANSI code page (UTF-8); false for text that does not convert.
bool toAnsiPath(const WCHAR* wide, std::string* path) {
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return false;
    path->assign(size_t(bytes), '\0');
    if (WideCharToMultiByte(CP_ACP, 0, wide, -1, path->data(), bytes, nullptr, nullptr) != bytes)
        return false;
    path->pop_back();  // the terminator
    return true;
}

Status encode(const BitmapObject& image, EncoderKind kind, int quality, FileBytes* out) {
    switch (kind) {
    case EncoderKind::Bmp: return encodeBmp(image, out);
    case EncoderKind::Jpeg: return encodeJpeg(image, quality, out);
    case EncoderKind::Gif: return encodeGif(image, out);
    case EncoderKind::Tiff: return encodeTiff(image, out);
    case EncoderKind::Png: return encodePng(image, out);
    }
    return GenericError;
}

Status save(const BitmapObject& image, const WCHAR* filename, const CLSID& clsid,
            const EncoderParameters* params) {
    EncoderKind kind;
    if (!findEncoder(clsid, &kind))
        return UnknownImageFormat;
    int quality = DefaultJpegQuality;
    if (Status s = readQuality(params, &quality); s != Ok)
        return s;
    if (image.locked())
        return WrongState;
    std::string path;
    if (!toAnsiPath(filename, &path))
        return InvalidParameter;
    if (path.empty())
        return Win32Error;
    FileBytes bytes;
    if (Status s = encode(image, kind, quality, &bytes); s != Ok)
        return s;
    // A new picture gets what any new file gets (0666 less the umask); an old one keeps its
    // permissions, and one the user may not write is refused.
    if (!kernel::replaceFileContent(path.c_str(), bytes.data(), bytes.size(), 0666))
        return Win32Error;
    return Ok;
}

}  // namespace

}  // namespace gdiplus

namespace Gdiplus::DllExports {

GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams) {
    gdiplus::BitmapObject* b = nullptr;
    if (Status s = gdiplus::findImage(image, &b); s != Ok)
        return s;
    if (!filename || !clsidEncoder)
        return InvalidParameter;
    try {
        return gdiplus::save(*b, filename, *clsidEncoder, encoderParams);
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
}

}  // namespace Gdiplus::DllExports
