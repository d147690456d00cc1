// Saving: every encoder read back by its own library on a 47 x 33 picture (odd widths show
// row padding), and saves that fail without touching the file system.
#include "GdiplusSession.h"
#include "ReadBack.h"

#include <sys/resource.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "support/TempDir.h"

using namespace Gdiplus;
namespace fs = std::filesystem;

namespace {

// An odd width: at 3 bytes a pixel a row is 141 bytes padded to 144, so a writer that mishandles
// padding shifts every later row.
constexpr int W = 47;
constexpr int H = 33;

// The picture's colour at (x, y) with 16 bits per channel, read from the documented
// layouts: 24-bit B G R, 32-bit B G R A, 16-bit samples little-endian in the same order.
std::array<uint16_t, 4> sourcePixel(const PixelBuffer& p, const std::vector<ARGB>& palette, int x,
                                    int y) {
    const uint8_t* row = p.row(y);
    // Widens 8 bits to 16 by multiplying by 257, so 0xff becomes 0xffff and 0x80 becomes 0x8080.
    auto w8 = [](uint8_t v) { return uint16_t(v * 257); };
    // Two bytes read little-endian, low byte first.
    auto s16 = [&](int at) { return uint16_t(row[at] | row[at + 1] << 8); };
    // Always returns R, G, B, A whatever the stored order; formats not listed give all zeros.
    switch (p.format) {
    case PixelFormat8bppIndexed: {
        // Palette entries are read as ARGB, and their alpha is replaced by full opacity.
        ARGB c = palette[row[x]];
        return {w8(uint8_t(c >> 16)), w8(uint8_t(c >> 8)), w8(uint8_t(c)), 0xffff};
    }
    case PixelFormat16bppGrayScale: return {s16(2 * x), s16(2 * x), s16(2 * x), 0xffff};
    case PixelFormat24bppRGB:
        return {w8(row[3 * x + 2]), w8(row[3 * x + 1]), w8(row[3 * x]), 0xffff};
    case PixelFormat32bppRGB:
        return {w8(row[4 * x + 2]), w8(row[4 * x + 1]), w8(row[4 * x]), 0xffff};
    case PixelFormat32bppARGB:
        return {w8(row[4 * x + 2]), w8(row[4 * x + 1]), w8(row[4 * x]), w8(row[4 * x + 3])};
    case PixelFormat48bppRGB: return {s16(6 * x + 4), s16(6 * x + 2), s16(6 * x), 0xffff};
    case PixelFormat64bppARGB: return {s16(8 * x + 4), s16(8 * x + 2), s16(8 * x), s16(8 * x + 6)};
    }
    return {};
}

// A palette of 256 distinct colours, none of them grey.
std::vector<ARGB> colourPalette() {
    std::vector<ARGB> palette;
    for (ARGB i = 0; i < 256; ++i)
        palette.push_back(0xff000000u | ((i * 7) & 0xff) << 16 | (255 - i) << 8 |
                          ((i * 3 + 1) & 0xff));
    return palette;
}

enum class Check { Exact, Close };

// One save and how to judge it: channels and bits are what read must report for the written file,
// and check picks exact or lossy limits.
struct SaveCase {
    const char* name;
    std::u16string mime;
    PixelFormat format;
    std::vector<ARGB> palette;  // 8-bit only
    Pattern pattern;
    std::function<Decoded(const std::string&)> read;
    int channels;  // as stored in the file (palette files read back expanded to 3)
    int bits;
    Check check;
};

// Differences between what was saved and what was read: largest and mean, in file units.
struct Errors {
    int largest = 0;
    double mean = 0;
};

// Visits every pixel of the W x H picture in each channel the file holds, so a four-channel file
// has its alpha compared and a three-channel file leaves alpha out.
Errors compare(const SaveCase& c, const PixelBuffer& pixels, const Decoded& d) {
    Errors e;
    long total = 0, samples = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::array<uint16_t, 4> src = sourcePixel(pixels, c.palette, x, y);
            for (int ch = 0; ch < d.channels; ++ch) {
                // Grey files hold the grey level; 8-bit files the sample rounded to 8 bits.
                uint16_t v = d.channels == 1 ? src[0] : src[size_t(ch)];
                // An 8-bit file gets the 16-bit source rounded: 0x1234 (4660) / 257 = 18.13, so 18
                // is expected; a sample widened from 8 bits comes back exactly.
                int expected = d.bits == 8 ? int(std::lround(v / 257.0)) : v;
                int diff = std::abs(expected - int(d.at(x, y, ch)));
                e.largest = std::max(e.largest, diff);
                total += diff;
                ++samples;
            }
        }
    }
    // The mean is taken over every sample compared.
    e.mean = double(total) / double(samples);
    return e;
}

// ImageMagick's view of the file, when it is installed.
bool identifyAvailable() {
    // A zero status from the shell means identify is on the PATH.
    return std::system("command -v identify >/dev/null 2>&1") == 0;
}

std::string identifySize(const std::string& path) {
    // The path is quoted; for the test picture the output is "47 33".
    std::string command = "identify -format '%w %h' '" + path + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    char text[64] = {};
    // At most 63 bytes are read, which leaves text null-terminated.
    size_t n = std::fread(text, 1, sizeof text - 1, pipe);
    pclose(pipe);
    return std::string(text, n);
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Names only, so the tests can check for an empty folder or exactly one file.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace

class Save : public GdiplusSession {
protected:
    Status saveAs(GpBitmap* bitmap, const std::string& path, const std::u16string& mime,
                  const EncoderParameters* params = nullptr) {
        // The encoder is looked up again on each save.
        CLSID clsid = encoderFor(mime);
        return GdipSaveImageToFile(bitmap, widePath(path).c_str(), &clsid, params);
    }

    // Every file a test writes or reads gets its path from m_dir.file.
    TempDir m_dir;
};

TEST_F(Save, EveryEncoderWritesWhatItsOwnDecoderReadsBack) {
    const auto grey = greyRamp();
    const auto colours = colourPalette();
    // Lossless formats use the Busy pattern and must match exactly, while lossy ones use Smooth
    // and are judged Close. Palette pictures read back as RGB, except the grey TIFF, which is
    // stored as one grey channel. JPEG keeps no alpha, so its ARGB cases expect three channels.
    // FewColours in blocks of 6 gives 8 block columns across 47 pixels and 6 block rows across 33,
    // 48 colours in all, within GIF's 256, so that GIF case must be exact.
    const SaveCase cases[] = {
        {"png-8-grey", u"image/png", PixelFormat8bppIndexed, grey, Pattern::Busy, readPng, 3, 8,
         Check::Exact},
        {"png-8-colour", u"image/png", PixelFormat8bppIndexed, colours, Pattern::Busy, readPng, 3,
         8, Check::Exact},
        {"png-16-grey",
         u"image/png",
         PixelFormat16bppGrayScale,
         {},
         Pattern::Busy,
         readPng,
         1,
         16,
         Check::Exact},
        {"png-24",
         u"image/png",
         PixelFormat24bppRGB,
         {},
         Pattern::Busy,
         readPng,
         3,
         8,
         Check::Exact},
        {"png-32-rgb",
         u"image/png",
         PixelFormat32bppRGB,
         {},
         Pattern::Busy,
         readPng,
         3,
         8,
         Check::Exact},
        {"png-32-argb",
         u"image/png",
         PixelFormat32bppARGB,
         {},
         Pattern::Busy,
         readPng,
         4,
         8,
         Check::Exact},
        {"png-48",
         u"image/png",
         PixelFormat48bppRGB,
         {},
         Pattern::Busy,
         readPng,
         3,
         16,
         Check::Exact},
        {"png-64",
         u"image/png",
         PixelFormat64bppARGB,
         {},
         Pattern::Busy,
         readPng,
         4,
         16,
         Check::Exact},
        {"tiff-8-grey", u"image/tiff", PixelFormat8bppIndexed, grey, Pattern::Busy, readTiff, 1, 8,
         Check::Exact},
        {"tiff-8-colour", u"image/tiff", PixelFormat8bppIndexed, colours, Pattern::Busy, readTiff,
         3, 8, Check::Exact},
        {"tiff-16-grey",
         u"image/tiff",
         PixelFormat16bppGrayScale,
         {},
         Pattern::Busy,
         readTiff,
         1,
         16,
         Check::Exact},
        {"tiff-24",
         u"image/tiff",
         PixelFormat24bppRGB,
         {},
         Pattern::Busy,
         readTiff,
         3,
         8,
         Check::Exact},
        {"tiff-32-argb",
         u"image/tiff",
         PixelFormat32bppARGB,
         {},
         Pattern::Busy,
         readTiff,
         4,
         8,
         Check::Exact},
        {"tiff-48",
         u"image/tiff",
         PixelFormat48bppRGB,
         {},
         Pattern::Busy,
         readTiff,
         3,
         16,
         Check::Exact},
        {"tiff-64",
         u"image/tiff",
         PixelFormat64bppARGB,
         {},
         Pattern::Busy,
         readTiff,
         4,
         16,
         Check::Exact},
        {"bmp-8-grey", u"image/bmp", PixelFormat8bppIndexed, grey, Pattern::Busy, readBmp, 3, 8,
         Check::Exact},
        {"bmp-16-grey",
         u"image/bmp",
         PixelFormat16bppGrayScale,
         {},
         Pattern::Busy,
         readBmp,
         3,
         8,
         Check::Exact},
        {"bmp-24",
         u"image/bmp",
         PixelFormat24bppRGB,
         {},
         Pattern::Busy,
         readBmp,
         3,
         8,
         Check::Exact},
        {"bmp-32-argb",
         u"image/bmp",
         PixelFormat32bppARGB,
         {},
         Pattern::Busy,
         readBmp,
         4,
         8,
         Check::Exact},
        {"bmp-64",
         u"image/bmp",
         PixelFormat64bppARGB,
         {},
         Pattern::Busy,
         readBmp,
         4,
         8,
         Check::Exact},
        {"gif-8-grey", u"image/gif", PixelFormat8bppIndexed, grey, Pattern::Busy, readGif, 3, 8,
         Check::Exact},
        {"gif-8-colour", u"image/gif", PixelFormat8bppIndexed, colours, Pattern::Busy, readGif, 3,
         8, Check::Exact},
        {"gif-16-grey",
         u"image/gif",
         PixelFormat16bppGrayScale,
         {},
         Pattern::Busy,
         readGif,
         3,
         8,
         Check::Exact},
        {"gif-24-few-colours",
         u"image/gif",
         PixelFormat24bppRGB,
         {},
         Pattern::FewColours,
         readGif,
         3,
         8,
         Check::Exact},
        {"gif-24",
         u"image/gif",
         PixelFormat24bppRGB,
         {},
         Pattern::Smooth,
         readGif,
         3,
         8,
         Check::Close},
        {"gif-48",
         u"image/gif",
         PixelFormat48bppRGB,
         {},
         Pattern::Smooth,
         readGif,
         3,
         8,
         Check::Close},
        {"jpeg-8-grey", u"image/jpeg", PixelFormat8bppIndexed, grey, Pattern::Smooth, readJpeg, 1,
         8, Check::Close},
        {"jpeg-24",
         u"image/jpeg",
         PixelFormat24bppRGB,
         {},
         Pattern::Smooth,
         readJpeg,
         3,
         8,
         Check::Close},
        {"jpeg-32-argb",
         u"image/jpeg",
         PixelFormat32bppARGB,
         {},
         Pattern::Smooth,
         readJpeg,
         3,
         8,
         Check::Close},
        {"jpeg-64",
         u"image/jpeg",
         PixelFormat64bppARGB,
         {},
         Pattern::Smooth,
         readJpeg,
         3,
         8,
         Check::Close},
    };
    // Checked once, outside the loop.
    const bool identify = identifyAvailable();
    for (const SaveCase& c : cases) {
        // Each failure carries the case name, and an ASSERT ends the whole test at the first
        // failing case.
        SCOPED_TRACE(c.name);
        PixelBuffer pixels = makePixels(c.format, W, H, c.pattern);
        BitmapOwner bitmap(makeBitmap(pixels, c.palette));
        const std::string path = m_dir.file(c.name);
        ASSERT_EQ(saveAs(bitmap.get(), path, c.mime), Ok);
        Decoded d = c.read(path);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, W);
        EXPECT_EQ(d.height, H);
        // Asserted, because compare indexes samples by channel count and picks its rounding from
        // bits.
        ASSERT_EQ(d.channels, c.channels);
        ASSERT_EQ(d.bits, c.bits);
        Errors e = compare(c, pixels, d);
        if (c.check == Check::Exact) {
            EXPECT_EQ(e.largest, 0);
        } else {
            // Lossy: close on average, no sample far off (swapped channels or rows are).
            EXPECT_LE(e.mean, 2.0);
            EXPECT_LE(e.largest, 12);
        }
        if (identify) {
            EXPECT_EQ(identifySize(path), "47 33");
        }
    }
}

// An 8-bit grey picture as the image library hands it over (grey ramp with alpha 0 and
// the grey-scale flag) comes out opaque, not transparent.
TEST_F(Save, GreyRampWithZeroAlphaStaysOpaqueInPng) {
    PixelBuffer pixels = makePixels(PixelFormat8bppIndexed, W, H, Pattern::Busy);
    // Every greyRamp entry has alpha 0; if the file carried transparency, readPng's expansion
    // would show it as a fourth channel.
    BitmapOwner bitmap(makeBitmap(pixels, greyRamp()));
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("grey.png"), u"image/png"), Ok);
    Decoded d = readPng(m_dir.file("grey.png"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.channels, 3);  // no transparency chunk
}

// Bottom-up caller memory is saved top row first.
TEST_F(Save, BottomUpCallerMemoryKeepsThePictureUpright) {
    PixelBuffer pixels = makePixels(PixelFormat24bppRGB, W, H, Pattern::Busy);
    std::vector<uint8_t> flipped(pixels.bytes.size());
    // Row y goes to row H-1-y of flipped, so flipped holds the picture bottom row first.
    for (int y = 0; y < H; ++y)
        std::copy_n(pixels.row(y), pixels.stride, flipped.begin() + (H - 1 - y) * pixels.stride);
    BitmapOwner bitmap;
    // With a negative stride, scan0 points at the last row of flipped, which holds picture row 0
    // (offset 32*144 = 4608), and each step back by the stride reaches rows 1, 2 and so on.
    ASSERT_EQ(GdipCreateBitmapFromScan0(W, H, -pixels.stride, PixelFormat24bppRGB,
                                        flipped.data() + (H - 1) * pixels.stride, bitmap.out()),
              Ok);
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("up.png"), u"image/png"), Ok);
    Decoded d = readPng(m_dir.file("up.png"));
    ASSERT_TRUE(d.ok);
    // The record exists only so compare can be reused; measured against the unflipped pixels, any
    // row order mistake shows.
    SaveCase c{"up", u"image/png", PixelFormat24bppRGB, {}, Pattern::Busy, readPng, 3,
               8,    Check::Exact};
    EXPECT_EQ(compare(c, pixels, d).largest, 0);
}

// Many colours through GIF's 256: the median cut keeps the picture recognisable.
TEST_F(Save, GifOfAManyColouredPictureStaysClose) {
    PixelBuffer pixels = makePixels(PixelFormat32bppRGB, W, H, Pattern::Busy);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            // 32bppRGB is stored as B, G, R and an unused byte, so p[0] is blue and p[2] red.
            uint8_t* p = pixels.bytes.data() + y * pixels.stride + 4 * x;
            p[0] = uint8_t((x ^ y) * 9);  // every pixel a colour of its own
            p[1] = uint8_t(y * 7);
            p[2] = uint8_t(x * 5);
        }
    }
    BitmapOwner bitmap(makeBitmap(pixels, {}));
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("many.gif"), u"image/gif"), Ok);
    Decoded d = readGif(m_dir.file("many.gif"));
    ASSERT_TRUE(d.ok);
    SaveCase c{"many", u"image/gif", PixelFormat32bppRGB, {}, Pattern::Busy, readGif, 3,
               8,      Check::Close};
    Errors e = compare(c, pixels, d);
    // Looser than the Close limits: red x*5 and green y*7 are distinct for each x and y, so the
    // 1551 pixels hold 1551 colours, far more than GIF's 256.
    EXPECT_LE(e.mean, 8.0);
    EXPECT_LE(e.largest, 40);
}

TEST_F(Save, JpegQualityParameterIsHonouredAndChecked) {
    PixelBuffer pixels = makePixels(PixelFormat24bppRGB, W, H, Pattern::Busy);
    BitmapOwner bitmap(makeBitmap(pixels, {}));
    ULONG quality = 100;
    EncoderParameters params{};
    params.Count = 1;
    // The parameter points at quality, so later changes to quality change what the next save
    // passes.
    params.Parameter[0] = {EncoderQuality, 1, EncoderParameterValueTypeLong, &quality};
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("q100.jpg"), u"image/jpeg", &params), Ok);
    quality = 10;
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("q10.jpg"), u"image/jpeg", &params), Ok);
    // Saved without parameters, so the encoder uses its default quality.
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("default.jpg"), u"image/jpeg"), Ok);
    auto size = [&](const char* name) { return fs::file_size(m_dir.file(name)); };
    // File size must rise with quality: 100 above the default, and the default above 10.
    EXPECT_GT(size("q100.jpg"), size("default.jpg"));
    EXPECT_GT(size("default.jpg"), size("q10.jpg"));

    // One past JPEG's 0 to 100 quality range.
    quality = 101;
    EXPECT_EQ(saveAs(bitmap.get(), m_dir.file("bad.jpg"), u"image/jpeg", &params),
              InvalidParameter);
    // A refused save leaves no file behind.
    EXPECT_FALSE(fs::exists(m_dir.file("bad.jpg")));
}

TEST_F(Save, RefusedSavesCreateNothing) {
    PixelBuffer pixels = makePixels(PixelFormat24bppRGB, W, H, Pattern::Busy);
    BitmapOwner bitmap(makeBitmap(pixels, {}));
    const std::u16string path = widePath(m_dir.file("x.png"));
    CLSID png = encoderFor(u"image/png");
    // Differs from PNG's CLSID only in Data1, so it names another codec.
    CLSID unknown = png;
    unknown.Data1 = 0x557cf403;  // the metafile codec, which has no encoder here

    EXPECT_EQ(GdipSaveImageToFile(bitmap.get(), path.c_str(), &unknown, nullptr),
              UnknownImageFormat);
    // A null file name, encoder or image is each refused before anything is written.
    EXPECT_EQ(GdipSaveImageToFile(bitmap.get(), nullptr, &png, nullptr), InvalidParameter);
    EXPECT_EQ(GdipSaveImageToFile(bitmap.get(), path.c_str(), nullptr, nullptr), InvalidParameter);
    EXPECT_EQ(GdipSaveImageToFile(nullptr, path.c_str(), &png, nullptr), InvalidParameter);
    // An empty name passes the parameter checks but fails on the file system.
    EXPECT_EQ(GdipSaveImageToFile(bitmap.get(), u"", &png, nullptr), Win32Error);
    const char16_t broken[] = {u'a', 0xd800, u'.', u'p', 0};  // a lone surrogate
    // A name holding a lone surrogate is refused as a parameter.
    EXPECT_EQ(GdipSaveImageToFile(bitmap.get(), broken, &png, nullptr), InvalidParameter);

    BitmapData data{};
    // A null rectangle locks the whole bitmap, and while the lock is held a save returns
    // WrongState.
    ASSERT_EQ(
        GdipBitmapLockBits(bitmap.get(), nullptr, ImageLockModeRead, PixelFormat24bppRGB, &data),
        Ok);
    EXPECT_EQ(GdipSaveImageToFile(bitmap.get(), path.c_str(), &png, nullptr), WrongState);
    // Unlocked before the folder check, so that BitmapOwner disposes an unlocked bitmap.
    ASSERT_EQ(GdipBitmapUnlockBits(bitmap.get(), &data), Ok);
    // None of the refused calls above may have created a file.
    EXPECT_TRUE(filesIn(m_dir.path()).empty());
}

TEST_F(Save, IntoAMissingFolderFailsAndCreatesNothing) {
    PixelBuffer pixels = makePixels(PixelFormat24bppRGB, W, H, Pattern::Busy);
    BitmapOwner bitmap(makeBitmap(pixels, {}));
    for (const char16_t* mime : {u"image/png", u"image/jpeg", u"image/bmp"}) {
        // The subfolder "missing" doesn't exist, and each encoder must fail with Win32Error.
        EXPECT_EQ(saveAs(bitmap.get(), m_dir.file("missing/picture"), mime), Win32Error);
    }
    EXPECT_TRUE(filesIn(m_dir.path()).empty());
}

// A write that runs out of room (here the file size limit, as a full disk would) fails, and
// the picture saved before under that name is still there, whole.
TEST_F(Save, AFailedWriteKeepsTheExistingFile) {
    const std::string old = "the picture saved before";
    // The file the failing save will try to replace.
    m_dir.write("picture.bmp", old);
    PixelBuffer pixels = makePixels(PixelFormat24bppRGB, W, H, Pattern::Busy);
    BitmapOwner bitmap(makeBitmap(pixels, {}));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit returns an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of killing us
    rlimit small = saved;
    // 54 header bytes plus 33 rows of 144 make 4806 bytes, so the limit is hit partway through the
    // write.
    small.rlim_cur = 1000;  // the BMP needs about 4,800 bytes
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Status status = saveAs(bitmap.get(), m_dir.file("picture.bmp"), u"image/bmp");
    // The limit and the handler are restored before any check, so a failed expectation can't leave
    // later writes limited.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(status, Win32Error);
    EXPECT_EQ(m_dir.read("picture.bmp"), old);
    // Any temporary file left by the failed save would show in this list.
    EXPECT_EQ(filesIn(m_dir.path()), std::vector<std::string>{"picture.bmp"});  // no leftovers

    // Without the limit the same save replaces the file.
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("picture.bmp"), u"image/bmp"), Ok);
    EXPECT_TRUE(readBmp(m_dir.file("picture.bmp")).ok);
    EXPECT_EQ(filesIn(m_dir.path()), std::vector<std::string>{"picture.bmp"});
}

TEST_F(Save, JapaneseFileNamesReachTheFileSystemAsUtf8) {
    PixelBuffer pixels = makePixels(PixelFormat24bppRGB, W, H, Pattern::Busy);
    BitmapOwner bitmap(makeBitmap(pixels, {}));
    // The non-ASCII name goes through widePath into the save, and the file must then open under
    // the same name.
    ASSERT_EQ(saveAs(bitmap.get(), m_dir.file("画像保存.png"), u"image/png"), Ok);
    EXPECT_TRUE(readPng(m_dir.file("画像保存.png")).ok);
}
