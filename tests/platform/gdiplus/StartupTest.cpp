// Start-up counting, calls outside a session, and the encoder list.
#include "GdiplusSession.h"

#include <memory>

using namespace Gdiplus;

namespace {

// Every call below must refuse to work outside a session.
void expectNotStarted() {
    // Counts and out-parameters start at zero or null, so the checks below show the refused calls
    // wrote nothing into them.
    UINT count = 0, bytes = 0;
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &bytes), GdiplusNotInitialized);
    // With a stride of 0 and a null scan0, the call is asked to allocate the pixels itself. Only
    // the missing session should cause the refusal.
    EXPECT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, &bitmap),
              GdiplusNotInitialized);
    // The refused creation must leave the out-parameter null.
    EXPECT_EQ(bitmap, nullptr);
}

}  // namespace

TEST(GdiplusStartup, CallsOutsideASessionAreRefused) {
    expectNotStarted();
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    // This start-up version is one the start-up refuses.
    input.GdiplusVersion = 2;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    expectNotStarted();  // the refused start-up was not counted
    // The input still carries the refused version, yet the result is InvalidParameter, so the null
    // token check comes before the version check.
    EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
}

TEST(GdiplusStartup, StartupsAreCountedAndTheLastShutdownEndsTheSession) {
    GdiplusStartupInput input;
    ULONG_PTR first = 0, second = 0;
    // Two start-ups with separate tokens raise the count to two.
    ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Ok);
    ASSERT_EQ(GdiplusStartup(&second, &input, nullptr), Ok);
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 4, 0, PixelFormat24bppRGB, nullptr, &bitmap), Ok);
    // After this shutdown one start-up is left, so the bitmap made in the session stays usable.
    GdiplusShutdown(second);
    UINT width = 0;
    EXPECT_EQ(GdipGetImageWidth(bitmap, &width), Ok);  // one start-up still holds
    // The last shutdown releases the bitmap that was never disposed (no leak under ASan).
    GdiplusShutdown(first);
    expectNotStarted();
    // Once the count reaches zero, even disposing is refused, because the session's end has
    // already released the bitmap.
    EXPECT_EQ(GdipDisposeImage(bitmap), GdiplusNotInitialized);
    GdiplusShutdown(first);  // an extra shutdown is harmless

    // A new session does not bring back images from the one before it.
    ASSERT_EQ(GdiplusStartup(&first, &input, nullptr), Ok);
    EXPECT_EQ(GdipGetImageWidth(bitmap, &width), InvalidParameter);  // no longer an image
    GdiplusShutdown(first);
}

TEST(GdiplusStartup, SuppressedBackgroundThreadNeedsTheNotificationHooks) {
    // The second argument asks the library not to start its background thread. A start-up with no
    // output to receive the hooks is then refused.
    GdiplusStartupInput input(nullptr, TRUE);
    ULONG_PTR token = 0;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), InvalidParameter);
    // The output is zeroed, so the non-null checks show that the start-up filled in both hooks.
    GdiplusStartupOutput output{};
    ASSERT_EQ(GdiplusStartup(&token, &input, &output), Ok);
    ASSERT_NE(output.NotificationHook, nullptr);
    ASSERT_NE(output.NotificationUnhook, nullptr);
    ULONG_PTR hookToken = 1;
    EXPECT_EQ(output.NotificationHook(&hookToken), Ok);
    output.NotificationUnhook(hookToken);
    GdiplusShutdown(token);
}

using EncoderList = GdiplusSession;

// The fixture holds a session open for the whole test.
TEST_F(EncoderList, HoldsTheFiveBuiltInEncodersWithStringsInsideTheBuffer) {
    UINT count = 0, bytes = 0;
    // The size covers the count records followed by the strings and signature bytes they point at.
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &bytes), Ok);
    ASSERT_EQ(count, 5u);
    // Exactly the reported size: a write past it shows under AddressSanitizer.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[bytes]);
    auto* list = reinterpret_cast<ImageCodecInfo*>(buffer.get());
    ASSERT_EQ(GdipGetImageEncoders(count, bytes, list), Ok);

    struct Expected {
        std::u16string mime, codec, description, extensions;
        DWORD clsidData1;
        const GUID* format;
        std::string firstSignature;
    };
    // The list is indexed by position, so this order must match the order of the encoder list. The
    // TIFF signature is built with an explicit length of 4 because it contains a zero byte.
    const Expected expected[] = {
        {u"image/bmp", u"Built-in BMP Codec", u"BMP", u"*.BMP;*.DIB;*.RLE", 0x557cf400,
         &ImageFormatBMP, "BM"},
        {u"image/jpeg", u"Built-in JPEG Codec", u"JPEG", u"*.JPG;*.JPEG;*.JPE;*.JFIF", 0x557cf401,
         &ImageFormatJPEG, "\xff\xd8"},
        {u"image/gif", u"Built-in GIF Codec", u"GIF", u"*.GIF", 0x557cf402, &ImageFormatGIF,
         "GIF89a"},
        {u"image/tiff", u"Built-in TIFF Codec", u"TIFF", u"*.TIF;*.TIFF", 0x557cf405,
         &ImageFormatTIFF, std::string("II*\0", 4)},
        {u"image/png", u"Built-in PNG Codec", u"PNG", u"*.PNG", 0x557cf406, &ImageFormatPNG,
         "\x89PNG\r\n\x1a\n"},
    };
    // Strings and signatures must lie past the records and before the end. With 5 encoders, that
    // means at least 5 * sizeof(ImageCodecInfo) bytes into the buffer.
    const uint8_t* tail = buffer.get() + count * sizeof(ImageCodecInfo);
    const uint8_t* end = buffer.get() + bytes;
    auto inside = [&](const void* p) {
        return static_cast<const uint8_t*>(p) >= tail && static_cast<const uint8_t*>(p) < end;
    };
    for (UINT i = 0; i < count; ++i) {
        const ImageCodecInfo& info = list[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(std::string(e.description.begin(), e.description.end()));
        EXPECT_EQ(std::u16string(info.MimeType), e.mime);
        EXPECT_EQ(std::u16string(info.CodecName), e.codec);
        EXPECT_EQ(std::u16string(info.FormatDescription), e.description);
        EXPECT_EQ(std::u16string(info.FilenameExtension), e.extensions);
        // The expected class ids differ only in Data1.
        const CLSID clsid = {
            e.clsidData1, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
        EXPECT_TRUE(info.Clsid == clsid);
        EXPECT_TRUE(info.FormatID == *e.format);
        EXPECT_EQ(info.DllName, nullptr);
        EXPECT_EQ(info.Flags & ImageCodecFlagsEncoder, DWORD(ImageCodecFlagsEncoder));
        for (const void* p :
             {(const void*)info.MimeType, (const void*)info.CodecName,
              (const void*)info.FormatDescription, (const void*)info.FilenameExtension,
              (const void*)info.SigPattern, (const void*)info.SigMask})
            EXPECT_TRUE(inside(p));
        // An ASSERT is used so the signature reads below never run on an entry with no signatures.
        ASSERT_GE(info.SigCount, 1u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.SigPattern), info.SigSize),
                  e.firstSignature);
        // The masks take SigCount * SigSize bytes. For example, 2 signatures of 8 bytes end at
        // SigMask + 15, which must still be inside the buffer.
        EXPECT_TRUE(inside(info.SigMask + info.SigCount * info.SigSize - 1));
    }
    // The format identifiers share the platform's common tail.
    EXPECT_EQ(ImageFormatPNG.Data1, 0xb96b3cafu);
    // This is the same final byte as in the encoder class ids checked above.
    EXPECT_EQ(ImageFormatPNG.Data4[7], 0x2e);
}

TEST_F(EncoderList, RefusesAWrongCountOrSize) {
    UINT count = 0, bytes = 0;
    ASSERT_EQ(GdipGetImageEncodersSize(&count, &bytes), Ok);
    // Storage of 64-bit words keeps the records aligned, and the added word makes room for every
    // one of the bytes.
    std::vector<uint64_t> storage(bytes / 8 + 1);
    auto* list = reinterpret_cast<ImageCodecInfo*>(storage.data());
    // There is room for the whole list, yet a count or size that differs from the reported one
    // still fails with GenericError.
    EXPECT_EQ(GdipGetImageEncoders(count - 1, bytes, list), GenericError);
    EXPECT_EQ(GdipGetImageEncoders(count, bytes - 1, list), GenericError);
    EXPECT_EQ(GdipGetImageEncoders(count, bytes, nullptr), InvalidParameter);
    EXPECT_EQ(GdipGetImageEncodersSize(nullptr, &bytes), InvalidParameter);
}
