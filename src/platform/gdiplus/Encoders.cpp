/*
 * Defines the image format GUIDs and a fixed table of five built-in codecs with their names,
 * extensions, MIME types and signatures. findEncoder maps a codec CLSID to the writer kind.
 * GdipGetImageEncodersSize reports the count and total bytes, and GdipGetImageEncoders fills one
 * caller buffer of exactly that size. The buffer holds the ImageCodecInfo array, then each entry's
 * four strings, then each entry's signature pattern and mask. The byte total from listBytes and
 * the writing order must stay in step.
 */
#include "Encoders.h"

#include "Runtime.h"

#include <cstring>
#include <string_view>

using namespace Gdiplus;

namespace Gdiplus {

// Format identifiers b96b3cab... to b96b3cb1-0728-11d3-9d7b-0000f81ef32e.
const GUID ImageFormatBMP = {
    0xb96b3cab, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
// The five format GUIDs differ only in their first field.
const GUID ImageFormatJPEG = {
    0xb96b3cae, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatPNG = {
    0xb96b3caf, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatGIF = {
    0xb96b3cb0, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
const GUID ImageFormatTIFF = {
    0xb96b3cb1, 0x0728, 0x11d3, {0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};

const GUID EncoderQuality = {
    0x1d5be4b5, 0xfa4a, 0x452d, {0x9c, 0xdd, 0x5d, 0xb3, 0x51, 0x05, 0xe7, 0xeb}};

}  // namespace Gdiplus

namespace gdiplus {

namespace {

// Built-in codecs are 557cf40n-1a04-11d3-9a73-0000f81ef32e, n by codec.
constexpr CLSID builtinCodec(DWORD n) {
    // For example, builtinCodec(6) gives 557cf406, the PNG codec.
    return {0x557cf400 + n, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
}

struct EncoderEntry {
    EncoderKind kind;
    CLSID clsid;
    const GUID* format;
    std::u16string_view codecName;
    std::u16string_view description;
    std::u16string_view extensions;
    std::u16string_view mimeType;
    DWORD sigCount;
    DWORD sigSize;
    std::string_view signatures;  // sigCount patterns of sigSize bytes; masks are all ones
};

using namespace std::string_view_literals;

// In the platform's order.
const EncoderEntry Encoders[] = {
    {EncoderKind::Bmp, builtinCodec(0), &ImageFormatBMP, u"Built-in BMP Codec", u"BMP",
     u"*.BMP;*.DIB;*.RLE", u"image/bmp", 1, 2, "BM"sv},
    {EncoderKind::Jpeg, builtinCodec(1), &ImageFormatJPEG, u"Built-in JPEG Codec", u"JPEG",
     u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"image/jpeg", 1, 2, "\xff\xd8"sv},
    {EncoderKind::Gif, builtinCodec(2), &ImageFormatGIF, u"Built-in GIF Codec", u"GIF", u"*.GIF",
     u"image/gif", 2, 6, "GIF89aGIF87a"sv},
    {EncoderKind::Tiff, builtinCodec(5), &ImageFormatTIFF, u"Built-in TIFF Codec", u"TIFF",
     u"*.TIF;*.TIFF", u"image/tiff", 2, 4, "II*\0MM\0*"sv},
    {EncoderKind::Png, builtinCodec(6), &ImageFormatPNG, u"Built-in PNG Codec", u"PNG", u"*.PNG",
     u"image/png", 1, 8, "\x89PNG\r\n\x1a\n"sv},
};
constexpr UINT EncoderCount = sizeof(Encoders) / sizeof(Encoders[0]);

size_t stringBytes(std::u16string_view s) {
    // Counts the terminating zero; for example, u"PNG" takes (3 + 1) code units.
    return (s.size() + 1) * sizeof(WCHAR);
}

// Bytes of strings and signatures of one entry, laid out after the array.
size_t extraBytes(const EncoderEntry& e) {
    // The factor 2 covers the pattern plus a mask of the same size, for example 2 x 2 x 4 = 16
    // bytes for TIFF.
    return stringBytes(e.codecName) + stringBytes(e.description) + stringBytes(e.extensions) +
           stringBytes(e.mimeType) + 2 * size_t(e.sigCount) * e.sigSize;
}

UINT listBytes() {
    size_t bytes = EncoderCount * sizeof(ImageCodecInfo);
    for (const EncoderEntry& e : Encoders)
        bytes += extraBytes(e);
    return UINT(bytes);
}

// Appends data at *cursor and returns where it went.
const BYTE* append(BYTE** cursor, const void* data, size_t bytes) {
    // Nothing bounds the copy; the caller must have sized the buffer with listBytes.
    BYTE* at = *cursor;
    std::memcpy(at, data, bytes);
    *cursor += bytes;
    return at;
}

const WCHAR* appendString(BYTE** cursor, std::u16string_view s) {
    const WCHAR zero = 0;
    // Copies the characters without a terminator, then appends one zero unit.
    const BYTE* at = append(cursor, s.data(), s.size() * sizeof(WCHAR));
    append(cursor, &zero, sizeof zero);
    return reinterpret_cast<const WCHAR*>(at);
}

}  // namespace

bool findEncoder(const CLSID& clsid, EncoderKind* kind) {
    for (const EncoderEntry& e : Encoders) {
        // A linear search that returns the first entry whose CLSID matches.
        if (e.clsid == clsid) {
            *kind = e.kind;
            return true;
        }
    }
    return false;
}

}  // namespace gdiplus

namespace Gdiplus::DllExports {

using namespace gdiplus;

GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size) {
    if (Status s = checkStarted(); s != Ok)
        return s;
    if (!numEncoders || !size)
        return InvalidParameter;
    *numEncoders = EncoderCount;
    *size = listBytes();
    return Ok;
}

GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders) {
    if (Status s = checkStarted(); s != Ok)
        return s;
    if (!encoders)
        return InvalidParameter;
    // Both values must equal what GdipGetImageEncodersSize reports; any other count or size is
    // GenericError, not a partial fill.
    if (numEncoders != EncoderCount || size != listBytes())
        return GenericError;
    // Strings are 2-byte aligned after the 8-byte aligned array; signatures come last.
    BYTE* cursor = reinterpret_cast<BYTE*>(encoders + EncoderCount);
    for (UINT i = 0; i < EncoderCount; ++i) {
        const EncoderEntry& e = Encoders[i];
        ImageCodecInfo& info = encoders[i];
        info.Clsid = e.clsid;
        info.FormatID = *e.format;
        info.CodecName = appendString(&cursor, e.codecName);
        // Built-in codecs report no DLL.
        info.DllName = nullptr;
        info.FormatDescription = appendString(&cursor, e.description);
        info.FilenameExtension = appendString(&cursor, e.extensions);
        info.MimeType = appendString(&cursor, e.mimeType);
        // Every entry gets the same flags and version.
        info.Flags = ImageCodecFlagsEncoder | ImageCodecFlagsDecoder |
                     ImageCodecFlagsSupportBitmap | ImageCodecFlagsBuiltin;
        info.Version = 1;
        info.SigCount = e.sigCount;
        info.SigSize = e.sigSize;
    }
    // A second pass puts all signatures after all strings, matching listBytes' total.
    for (UINT i = 0; i < EncoderCount; ++i) {
        const EncoderEntry& e = Encoders[i];
        size_t sigBytes = size_t(e.sigCount) * e.sigSize;
        encoders[i].SigPattern = append(&cursor, e.signatures.data(), sigBytes);
        BYTE* mask = cursor;
        // All-ones masks make every pattern byte significant.
        std::memset(mask, 0xff, sigBytes);
        cursor += sigBytes;
        encoders[i].SigMask = mask;
    }
    return Ok;
}

}  // namespace Gdiplus::DllExports
