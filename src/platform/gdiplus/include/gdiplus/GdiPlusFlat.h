// The flat GDI+ subset of the stand-in platform: start-up and shut-down, the encoder list,
// bitmaps over memory, palettes, locking pixels, and saving as BMP, JPEG, GIF, TIFF and PNG.
//
// Everything lives in namespace Gdiplus; the flat calls are also reachable as
// Gdiplus::DllExports::Gdip..., as on the platform. Any thread may call; one bitmap is used
// by one thread at a time. Every call except GdiplusStartup gives GdiplusNotInitialized while
// no start-up is in effect.
#pragma once

#include "kernel/WinTypes.h"

namespace Gdiplus {

// Results of every GDI+ call, with the platform's numeric values.
enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
    ProfileNotFound = 21,
};
typedef Status GpStatus;

typedef DWORD ARGB;

// ---- Start-up ---------------------------------------------------------------------------

enum DebugEventLevel {
    DebugEventLevelFatal,
    DebugEventLevelWarning,
};
typedef void (*DebugEventProc)(DebugEventLevel level, CHAR* message);
typedef Status (*NotificationHookProc)(ULONG_PTR* token);
typedef void (*NotificationUnhookProc)(ULONG_PTR token);

struct GdiplusStartupInput {
    UINT GdiplusVersion;  // must be 1
    DebugEventProc DebugEventCallback;
    BOOL SuppressBackgroundThread;  // TRUE requires a GdiplusStartupOutput
    BOOL SuppressExternalCodecs;

    GdiplusStartupInput(DebugEventProc debugEventCallback = nullptr,
                        BOOL suppressBackgroundThread = FALSE, BOOL suppressExternalCodecs = FALSE)
        : GdiplusVersion(1),
          DebugEventCallback(debugEventCallback),
          SuppressBackgroundThread(suppressBackgroundThread),
          SuppressExternalCodecs(suppressExternalCodecs) {}
};

struct GdiplusStartupOutput {
    NotificationHookProc NotificationHook;
    NotificationUnhookProc NotificationUnhook;
};

// ---- Pixel formats ----------------------------------------------------------------------

typedef INT PixelFormat;

// Bits 0-7 index, 8-15 bits per pixel, 16 and up the flags below.
#define PixelFormatIndexed   0x00010000
#define PixelFormatGDI       0x00020000
#define PixelFormatAlpha     0x00040000
#define PixelFormatPAlpha    0x00080000
#define PixelFormatExtended  0x00100000
#define PixelFormatCanonical 0x00200000

#define PixelFormatUndefined      0
#define PixelFormatDontCare       0
#define PixelFormat8bppIndexed    (3 | (8 << 8) | PixelFormatIndexed | PixelFormatGDI)
#define PixelFormat16bppGrayScale (4 | (16 << 8) | PixelFormatExtended)
#define PixelFormat24bppRGB       (8 | (24 << 8) | PixelFormatGDI)
#define PixelFormat32bppRGB       (9 | (32 << 8) | PixelFormatGDI)
#define PixelFormat32bppARGB \
    (10 | (32 << 8) | PixelFormatAlpha | PixelFormatGDI | PixelFormatCanonical)
#define PixelFormat48bppRGB (12 | (48 << 8) | PixelFormatExtended)
#define PixelFormat64bppARGB \
    (13 | (64 << 8) | PixelFormatAlpha | PixelFormatCanonical | PixelFormatExtended)

inline UINT GetPixelFormatSize(PixelFormat format) {
    return (format >> 8) & 0xff;
}
inline BOOL IsIndexedPixelFormat(PixelFormat format) {
    return (format & PixelFormatIndexed) != 0;
}
inline BOOL IsAlphaPixelFormat(PixelFormat format) {
    return (format & PixelFormatAlpha) != 0;
}

// ---- Palettes ---------------------------------------------------------------------------

enum PaletteFlags {
    PaletteFlagsHasAlpha = 0x0001,  // entries' alpha bytes are meaningful
    PaletteFlagsGrayScale = 0x0002,
    PaletteFlagsHalftone = 0x0004,
};

// Variable length: Count entries follow; the byte size is that of GdipGetImagePaletteSize.
struct ColorPalette {
    UINT Flags;
    UINT Count;
    ARGB Entries[1];
};
static_assert(sizeof(ColorPalette) == 12);

// ---- Locking ----------------------------------------------------------------------------

enum ImageLockMode {
    ImageLockModeRead = 0x0001,
    ImageLockModeWrite = 0x0002,
    ImageLockModeUserInputBuf = 0x0004,  // the caller's Scan0 and Stride receive the pixels
};

class Rect {
public:
    Rect() : X(0), Y(0), Width(0), Height(0) {}
    Rect(INT x, INT y, INT width, INT height) : X(x), Y(y), Width(width), Height(height) {}
    INT X;
    INT Y;
    INT Width;
    INT Height;
};
typedef Rect GpRect;

// The locked pixels: rows of Stride bytes (a multiple of 4), top row first.
class BitmapData {
public:
    UINT Width;
    UINT Height;
    INT Stride;
    ::Gdiplus::PixelFormat PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

// ---- Encoders ---------------------------------------------------------------------------

enum ImageCodecFlags {
    ImageCodecFlagsEncoder = 0x00000001,
    ImageCodecFlagsDecoder = 0x00000002,
    ImageCodecFlagsSupportBitmap = 0x00000004,
    ImageCodecFlagsSupportVector = 0x00000008,
    ImageCodecFlagsSeekableEncode = 0x00000010,
    ImageCodecFlagsBlockingDecode = 0x00000020,
    ImageCodecFlagsBuiltin = 0x00010000,
    ImageCodecFlagsSystem = 0x00020000,
    ImageCodecFlagsUser = 0x00040000,
};

// One entry of the encoder list. The strings and signature bytes live in the caller's buffer
// after the array.
class ImageCodecInfo {
public:
    CLSID Clsid;
    GUID FormatID;
    const WCHAR* CodecName;
    const WCHAR* DllName;  // NULL for built-in codecs
    const WCHAR* FormatDescription;
    const WCHAR* FilenameExtension;
    const WCHAR* MimeType;
    DWORD Flags;
    DWORD Version;
    DWORD SigCount;
    DWORD SigSize;
    const BYTE* SigPattern;
    const BYTE* SigMask;
};

enum EncoderParameterValueType {
    EncoderParameterValueTypeByte = 1,
    EncoderParameterValueTypeASCII = 2,
    EncoderParameterValueTypeShort = 3,
    EncoderParameterValueTypeLong = 4,
    EncoderParameterValueTypeRational = 5,
    EncoderParameterValueTypeLongRange = 6,
    EncoderParameterValueTypeUndefined = 7,
    EncoderParameterValueTypeRationalRange = 8,
};

class EncoderParameter {
public:
    GUID Guid;
    ULONG NumberOfValues;
    ULONG Type;  // an EncoderParameterValueType
    void* Value;
};

class EncoderParameters {
public:
    UINT Count;
    EncoderParameter Parameter[1];
};

// Image format identifiers (ImageCodecInfo::FormatID).
extern const GUID ImageFormatBMP;
extern const GUID ImageFormatJPEG;
extern const GUID ImageFormatGIF;
extern const GUID ImageFormatTIFF;
extern const GUID ImageFormatPNG;

// Encoder parameter: JPEG quality, one EncoderParameterValueTypeLong of 0 to 100.
extern const GUID EncoderQuality;

// ---- Objects ----------------------------------------------------------------------------

// Opaque; a bitmap is an image. Created and destroyed only by the calls below.
class GpImage {
protected:
    GpImage() = default;
    ~GpImage() = default;
};
class GpBitmap : public GpImage {
protected:
    GpBitmap() = default;
    ~GpBitmap() = default;
};

// ---- Flat calls -------------------------------------------------------------------------

namespace DllExports {
extern "C" {

// Starts GDI+ (input->GdiplusVersion must be 1, else UnsupportedGdiplusVersion). Start-ups are
// counted; each is ended by one GdiplusShutdown. The last shutdown destroys leftover images.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// Number of encoders and the byte size of the whole list (array, strings and signatures).
GpStatus GdipGetImageEncodersSize(UINT* numEncoders, UINT* size);
// Fills the list into encoders (size bytes, from GdipGetImageEncodersSize): BMP, JPEG, GIF,
// TIFF, PNG. A count or size other than the reported ones gives GenericError.
GpStatus GdipGetImageEncoders(UINT numEncoders, UINT size, ImageCodecInfo* encoders);

// A bitmap of width x height in format. With scan0 NULL, GDI+ allocates zeroed pixels and
// ignores stride; otherwise the bitmap works on the caller's memory (stride a multiple of 4,
// negative for bottom-up rows), which must outlive the bitmap.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format,
                                   BYTE* scan0, GpBitmap** bitmap);
GpStatus GdipDisposeImage(GpImage* image);

GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipGetImagePixelFormat(GpImage* image, PixelFormat* format);

// Byte size of the image's palette (a ColorPalette with its Count entries).
GpStatus GdipGetImagePaletteSize(GpImage* image, INT* size);
// Copies the palette into palette (size bytes, at least GdipGetImagePaletteSize).
GpStatus GdipGetImagePalette(GpImage* image, ColorPalette* palette, INT size);
// Replaces the palette (1 to 256 entries).
GpStatus GdipSetImagePalette(GpImage* image, const ColorPalette* palette);

// Locks rect (NULL: the whole bitmap) for ImageLockModeRead and/or ImageLockModeWrite in
// format; data gets a buffer of rows padded to 4 bytes, top row first. Written pixels reach
// the bitmap at GdipBitmapUnlockBits. One lock at a time (else WrongState).
GpStatus GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* lockedBitmapData);
GpStatus GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* lockedBitmapData);

// Writes the image with the encoder clsidEncoder (from the encoder list); params may be NULL.
// The file is written beside its final name and renamed into place: on failure (Win32Error
// when the file cannot be created or written, GenericError when encoding fails) an existing
// file is left as it was and no partial file remains.
GpStatus GdipSaveImageToFile(GpImage* image, const WCHAR* filename, const CLSID* clsidEncoder,
                             const EncoderParameters* encoderParams);

}  // extern "C"
}  // namespace DllExports

using namespace DllExports;

}  // namespace Gdiplus
