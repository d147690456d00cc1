/*
 * Tests saving DIB images to files. They cover byte-exact BMP output with bottom-up rows and a
 * grey palette, clipped sub-rectangles through DibWriteBmp, the count DibWriteChunked reports, and
 * the writer chosen by file extension. PNG, TIFF, JPEG and GIF output is decoded by the readers of
 * ImageReaders.h and compared pixel by pixel, or within a tolerance for the lossy formats. Failed
 * saves must create nothing and leave an existing file as it was. Each test runs in its own
 * temporary folder from DibFileTest, and some rely on POSIX: rlimit, /dev/full, symbolic links and
 * ImageMagick's identify.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ImageReaders.h"
#include "ImageSupport.h"
#include "RovUtil/RovUtil.h"

namespace fs = std::filesystem;

namespace {

// A missing or unreadable file gives an empty vector.
std::vector<uint8_t> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Little-endian 32-bit read. The top byte is cast before the shift by 24, so a byte of 0x80 or
// more doesn't shift into the sign of int.
uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | (uint32_t)b[at + 3] << 24;
}

// A fresh folder per test, removed afterwards.
class DibFileTest : public ::testing::Test {
protected:
    // mkdtemp replaces the XXXXXX in `pattern` with a unique name and creates the folder. If it
    // returns null, the assertion ends the test before m_dir is used.
    void SetUp() override {
        char pattern[] = "/tmp/rovutil-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    // Names only, in directory order; tests use the count to prove no extra file was left.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename());
        return names;
    }
    fs::path m_dir;
};

// Each row is 8 bytes: six pixel bytes and two pad bytes. The pad bytes 0xAB 0xCD are copied to
// the file as given.
TEST_F(DibFileTest, TwoByTwoBmpByteForByte) {
    // Top row (1, 2, 3) (4, 5, 6), bottom row (7, 8, 9) (10, 11, 12); pad bytes 0xAB 0xCD.
    uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 0xAB, 0xCD, 7, 8, 9, 10, 11, 12, 0xAB, 0xCD};
    HDIB dib = DibCreate(pixels, 2, 2, 3, 4);
    ASSERT_EQ(DibSave(path("two.bmp").c_str(), dib), 1);
    DibDestroy(dib);
    const uint8_t expected[] = {
        0x42, 0x4D,              // "BM"
        0x46, 0x00, 0x00, 0x00,  // file size 70
        0x00, 0x00, 0x00, 0x00,  // reserved
        0x36, 0x00, 0x00, 0x00,  // pixels at 54
        0x28, 0x00, 0x00, 0x00,  // header size 40
        0x02, 0x00, 0x00, 0x00,  // width 2
        0x02, 0x00, 0x00, 0x00,  // height +2: bottom row first
        0x01, 0x00,              // planes
        0x18, 0x00,              // 24 bits
        0x00, 0x00, 0x00, 0x00,  // BI_RGB
        0x10, 0x00, 0x00, 0x00,  // image size 16
        0,    0,    0,    0,    0,  0,  0,    0,
        0,    0,    0,    0,    0,  0,  0,    0,     // resolution, colours used, important
        7,    8,    9,    10,   11, 12, 0xAB, 0xCD,  // bottom row with its pad bytes
        1,    2,    3,    4,    5,  6,  0xAB, 0xCD,  // top row
    };
    // 14-byte file header, 40-byte info header, then two rows of 8 bytes: 70.
    static_assert(sizeof expected == 70);
    EXPECT_EQ(readFile(path("two.bmp")), std::vector<uint8_t>(expected, expected + 70));
}

// In memory the image is top-down (biHeight -480). The file holds +480 and bottom-up rows of 1920
// bytes, 54 + 480 × 1920 = 921654. The header copy checks that the save doesn't flip the height in
// place.
TEST_F(DibFileTest, FullSizeBmpIsBottomUpAndLeavesTheImageHeaderAlone) {
    TestImage image(640, 480);
    std::vector<uint8_t> headerBefore(40);
    memcpy(headerBefore.data(), DibGetHeader(image.dib()), 40);
    ASSERT_EQ(DibSave(path("big.BMP").c_str(), image.dib()), 1);

    std::vector<uint8_t> file = readFile(path("big.BMP"));
    ASSERT_EQ(file.size(), 921654u);
    EXPECT_EQ(u32(file, 2), 921654u);
    EXPECT_EQ(u32(file, 10), 54u);
    EXPECT_EQ((int32_t)u32(file, 22), 480);
    for (int row : {0, 1, 240, 479}) {
        // File row `row` holds picture row 479 - row.
        const uint8_t* expected = image.bits().data() + (size_t)(479 - row) * 1920;
        EXPECT_EQ(memcmp(&file[54 + (size_t)row * 1920], expected, 1920), 0) << "row " << row;
    }
    EXPECT_EQ(memcmp(DibGetHeader(image.dib()), headerBefore.data(), 40), 0);
    EXPECT_EQ(((BITMAPINFOHEADER*)DibGetHeader(image.dib()))->biHeight, -480);
}

TEST_F(DibFileTest, EightBitBmpCarriesTheGreyTable) {
    TestImage image(5, 3, 0);
    ASSERT_EQ(DibSave(path("grey.bmp").c_str(), image.dib()), 1);
    std::vector<uint8_t> file = readFile(path("grey.bmp"));
    // 14-byte file header, then 40-byte info header plus 256 four-byte palette entries (1064),
    // then three rows of 5 grey bytes padded to 8. Pixels start at 14 + 1064 = 1078.
    ASSERT_EQ(file.size(), 14u + 1064 + 3 * 8);
    EXPECT_EQ(u32(file, 10), 1078u);
    EXPECT_EQ(u32(file, 14 + 32), 256u);  // biClrUsed
    // Palette entry 200 sits at 54 + 4 × 200 and has all four bytes 0xC8, reserved byte included.
    EXPECT_EQ(u32(file, 54 + 4 * 200), 0xC8C8C8C8u);
    // The first file row is image row 2, which starts at byte 2 × 8 of the bits.
    EXPECT_EQ(memcmp(&file[1078], image.bits().data() + 2 * 8, 8), 0);  // bottom row first
}

TEST_F(DibFileTest, SubRectangleBmpIsOrderedAndClippedWithZeroPads) {
    TestImage image(4, 3);
    // Ordered, the rectangle spans columns 1..2 and rows -5..7, and clipping to the 4 x 3 image
    // leaves rows 0..2. That gives width 2 and height 3, with 6 pixel bytes per row padded to 8.
    RECT rect = {2, 7, 1, -5};  // columns 1..2, rows 0..2 once ordered and clipped
    ASSERT_EQ(DibWriteBmp(path("part.bmp").c_str(), image.dib(), &rect), 1);
    std::vector<uint8_t> file = readFile(path("part.bmp"));
    ASSERT_EQ(file.size(), 54u + 3 * 8);
    EXPECT_EQ(u32(file, 2), 54u + 24);
    // Offsets 18, 22 and 34 hold width, height and image size; the size is 3 rows × 8 bytes = 24.
    EXPECT_EQ(u32(file, 18), 2u);
    EXPECT_EQ(u32(file, 22), 3u);
    EXPECT_EQ(u32(file, 34), 24u);
    for (int row = 0; row < 3; ++row) {
        const uint8_t* line = &file[54 + row * 8];
        // Bottom-up, so file row 0 holds picture row 2.
        int y = 2 - row;
        for (int x = 1; x <= 2; ++x) {
            uint32_t p =
                line[(x - 1) * 3] | line[(x - 1) * 3 + 1] << 8 | line[(x - 1) * 3 + 2] << 16;
            EXPECT_EQ(p, patternPixel(x, y)) << x << ", " << y;
        }
        // The pad bytes are zero rather than taken from the image.
        EXPECT_EQ(line[6], 0);
        EXPECT_EQ(line[7], 0);
    }
    RECT outside = {10, 10, 12, 12};
    // A rectangle wholly outside the image returns 0 and creates no file.
    EXPECT_EQ(DibWriteBmp(path("none.bmp").c_str(), image.dib(), &outside), 0);
    EXPECT_FALSE(fs::exists(path("none.bmp")));
}

// Each length, from 0 through values on either side of 32768 up to 70000, must be written whole
// and reported in full.
TEST_F(DibFileTest, ChunkedWriteReportsOnlyCompleteWrites) {
    std::vector<uint8_t> data(70000);
    // A varying byte pattern makes a misplaced or repeated piece show in the comparison.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 31 + 7);
    for (DWORD bytes : {0u, 1u, 32768u, 32769u, 70000u}) {
        HANDLE file = CreateFileA(path("chunks").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        EXPECT_EQ(DibWriteChunked(file, data.data(), bytes), bytes) << bytes;
        CloseHandle(file);
        EXPECT_EQ(readFile(path("chunks")),
                  std::vector<uint8_t>(data.begin(), data.begin() + bytes));
    }
    // Writes to /dev/full fail for lack of space. The count must be 0, not the bytes of any
    // partial write; the check is skipped where the device can't be opened.
    HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (full != INVALID_HANDLE_VALUE) {
        EXPECT_EQ(DibWriteChunked(full, data.data(), 100), 0u);
        EXPECT_EQ(DibWriteChunked(full, data.data(), 40000), 0u);
        CloseHandle(full);
    }
}

// One save: the expected return and the first bytes the written file must start with.
struct ExtensionCase {
    const char* name;
    int result;
    const char* magic;  // the file's first bytes; nullptr: no file
};

// Extensions match regardless of case. ".tif" is not accepted, and a name without an extension, or
// whose last extension is unknown, gives 0 and no file. "folder.d/plain" shows that a dot in the
// folder name doesn't count.
TEST_F(DibFileTest, ExtensionChoosesTheWriter) {
    fs::create_directory(m_dir / "folder.d");
    const ExtensionCase cases[] = {
        {"a.bmp", 1, "BM"},
        {"b.BMP", 1, "BM"},
        {"c.jpg", 1, "\xFF\xD8\xFF"},
        {"d.JPEG", 1, "\xFF\xD8\xFF"},
        {"e.gif", 1, "GIF8"},
        {"f.tiff", 1, "II*"},
        {"g.Png", 1, "\x89PNG"},
        {"h.tif", 0, nullptr},
        {"noextension", 0, nullptr},
        {"folder.d/plain", 0, nullptr},
        {"i.bmp.txt", 0, nullptr},
        {"画像.png", 1, "\x89PNG"},  // the name reaches GDI+ as UTF-16 and comes back intact
        {"画像.bmp", 1, "BM"},
    };
    TestImage image(47, 33);
    for (const ExtensionCase& c : cases) {
        EXPECT_EQ(DibSave(path(c.name).c_str(), image.dib()), c.result) << c.name;
        if (!c.magic) {
            EXPECT_FALSE(fs::exists(path(c.name))) << c.name;
            continue;
        }
        std::vector<uint8_t> file = readFile(path(c.name));
        // Only the format's magic prefix is compared, not the encoded data.
        size_t n = strlen(c.magic);
        ASSERT_GE(file.size(), n) << c.name;
        EXPECT_EQ(memcmp(file.data(), c.magic, n), 0) << c.name;
    }
}

// Every pixel of a 47 x 33 picture (odd sizes show row padding) as 0xAARRGGBB.
std::string compareExactly(const DecodedImage& got, int width, int height,
                           const std::function<uint32_t(int, int)>& expected) {
    // A size mismatch is reported instead of the pixels.
    if (got.width != width || got.height != height)
        return "size " + std::to_string(got.width) + " x " + std::to_string(got.height);
    std::string report;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (got.at(x, y) != expected(x, y) && report.size() < 400) {
                char line[80];
                snprintf(line, sizeof line, "(%d, %d): expected %08X, got %08X\n", x, y,
                         expected(x, y), got.at(x, y));
                report += line;
            }
    return report;
}

// PNG and TIFF must round-trip exactly. 24-bit pixels come back opaque, 32-bit ones with their
// fourth byte as alpha, and 8-bit ones as opaque grey.
TEST_F(DibFileTest, PngAndTiffKeepEveryPixel) {
    TestImage rgb(47, 33, 3);
    TestImage argb(47, 33, 4);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x)
            argb.setPixel(x, y, patternPixel(x, y), (uint8_t)(x * 5 + y));
    TestImage grey(47, 33, 0);
    auto opaque = [&](int x, int y) { return 0xFF000000u | rgb.pixel(x, y); };
    auto withAlpha = [&](int x, int y) { return (uint32_t)(x * 5 + y) << 24 | argb.pixel(x, y); };
    // Grey level v is expected as 0xFFvvvvvv.
    auto greyRamp = [&](int x, int y) { return 0xFF000000u | grey.pixel(x, y) * 0x010101u; };

    ASSERT_EQ(DibSave(path("rgb.png").c_str(), rgb.dib()), 1);
    EXPECT_EQ(compareExactly(readPng(path("rgb.png")), 47, 33, opaque), "");
    ASSERT_EQ(DibSave(path("rgb.tiff").c_str(), rgb.dib()), 1);
    EXPECT_EQ(compareExactly(readTiff(path("rgb.tiff")), 47, 33, opaque), "");
    // The fourth byte of a 32-bit image is its alpha.
    ASSERT_EQ(DibSave(path("argb.png").c_str(), argb.dib()), 1);
    EXPECT_EQ(compareExactly(readPng(path("argb.png")), 47, 33, withAlpha), "");
    ASSERT_EQ(DibSave(path("argb.tiff").c_str(), argb.dib()), 1);
    EXPECT_EQ(compareExactly(readTiff(path("argb.tiff")), 47, 33, withAlpha), "");
    // An 8-bit image is shown through its grey ramp, opaque.
    ASSERT_EQ(DibSave(path("grey.png").c_str(), grey.dib()), 1);
    EXPECT_EQ(compareExactly(readPng(path("grey.png")), 47, 33, greyRamp), "");
}

// The largest difference among the three low bytes; the top byte, alpha, is ignored.
int channelDistance(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {0, 8, 16}) {
        int d = std::abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

struct ChannelErrors {
    bool sizeMatches = false;
    double mean = 0;  // mean over pixels of the largest channel difference
    int worst = 0;
};

// When the decoded size differs, the default errors return with sizeMatches false, and callers
// assert on that first.
ChannelErrors channelErrors(const DecodedImage& got, const TestImage& image, int width,
                            int height) {
    ChannelErrors errors;
    if (got.width != width || got.height != height)
        return errors;
    errors.sizeMatches = true;
    double total = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int d = channelDistance(got.at(x, y), image.pixel(x, y));
            total += d;
            errors.worst = std::max(errors.worst, d);
        }
    errors.mean = total / (width * height);
    return errors;
}

TEST_F(DibFileTest, JpegIsCloseToThePicture) {
    // Red runs 40..178 across, green 60..188 down, and blue is 128 throughout.
    TestImage image(47, 33);
    // Smooth colours: JPEG keeps them within a few levels.
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x)
            image.setPixel(x, y, (uint32_t)(40 + x * 3) << 16 | (uint32_t)(60 + y * 4) << 8 | 128);
    ASSERT_EQ(DibSave(path("smooth.jpg").c_str(), image.dib()), 1);
    ChannelErrors errors = channelErrors(readJpeg(path("smooth.jpg")), image, 47, 33);
    ASSERT_TRUE(errors.sizeMatches);
    EXPECT_LT(errors.mean, 4.0);
}

// An 8-bit grey image must survive GIF exactly, since its 256 greys fit the palette. A 24-bit
// image of eight colours may differ by at most 32 levels per channel.
TEST_F(DibFileTest, GifShowsThePictureThroughItsPalette) {
    TestImage grey(47, 33, 0);
    ASSERT_EQ(DibSave(path("grey.gif").c_str(), grey.dib()), 1);
    EXPECT_EQ(
        compareExactly(readGif(path("grey.gif")), 47, 33,
                       [&](int x, int y) { return 0xFF000000u | grey.pixel(x, y) * 0x010101u; }),
        "");

    // A 24-bit picture of a few colours survives the reduction to 256 colours closely.
    const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF,
                                0x000000, 0x808080, 0xFFFF00, 0x20A0E0};
    TestImage rgb(47, 33);
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 47; ++x)
            rgb.setPixel(x, y, colours[(x / 5 + y / 4) % 8]);
    ASSERT_EQ(DibSave(path("rgb.gif").c_str(), rgb.dib()), 1);
    ChannelErrors errors = channelErrors(readGif(path("rgb.gif")), rgb, 47, 33);
    ASSERT_TRUE(errors.sizeMatches);
    EXPECT_LE(errors.worst, 32);
}

TEST_F(DibFileTest, SavesThatCannotWriteGiveZeroAndCreateNothing) {
    TestImage image(8, 6);
    // Zeroed bits for an 8 x 6 image of 7 bytes per pixel, with 64 bytes to spare.
    uint8_t bits56[8 * 6 * 7 + 64] = {};
    HDIB wide = DibCreate(bits56, 8, 6, 7, 4);  // 56 bits: no GDI+ format
    struct FailCase {
        const char* what;
        std::string path;
        HDIB dib;
    };
    const FailCase cases[] = {
        {"bmp into a missing folder", path("missing/a.bmp"), image.dib()},
        {"png into a missing folder", path("missing/a.png"), image.dib()},
        {"png of 56 bits", path("wide.png"), wide},
        {"empty path", "", image.dib()},
        {"no image", path("none.bmp"), nullptr},
    };
    for (const FailCase& c : cases)
        EXPECT_EQ(DibSave(c.path.c_str(), c.dib), 0) << c.what;
    // A null path gives 0 like the empty one.
    EXPECT_EQ(DibSave(nullptr, image.dib()), 0);
    // No failure may leave a file behind, nor create the "missing" folder.
    EXPECT_TRUE(folderEntries().empty());
    DibDestroy(wide);
}

// Files may grow to `bytes` only while this lives; a write beyond fails instead of raising
// SIGXFSZ.
class FileSizeLimit {
public:
    // Only the soft limit is lowered; the hard limit is kept from the old setting. SIGXFSZ is
    // ignored before the limit takes effect, so a write past it fails with an error instead of
    // ending the process.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is restored before the old handler, so the handler never returns while the low
    // limit still holds.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old;
    void (*m_oldHandler)(int);
};

TEST_F(DibFileTest, SaveThatRunsOutOfRoomKeepsTheExistingFile) {
    TestImage image(640, 480);
    // Each step of the linear congruential sequence gives its top byte.
    uint32_t noise = 12345;  // so that no encoder can squeeze the picture below the limit
    for (uint8_t& b : image.bits())
        b = (uint8_t)((noise = noise * 1103515245 + 12345) >> 24);
    for (const char* name : {"full.bmp", "full.png", "full.tiff"}) {
        // The existing file holds 15 bytes of text, which a failed save must leave untouched.
        writeFile(path(name), "earlier picture");
        {
            // The 4096-byte limit holds only for this save, inside the block.
            FileSizeLimit limit(4096);
            EXPECT_EQ(DibSave(path(name).c_str(), image.dib()), 0) << name;
        }
        std::vector<uint8_t> kept = readFile(path(name));
        EXPECT_TRUE(std::string(kept.begin(), kept.end()) == "earlier picture")
            << name << " now holds " << kept.size() << " bytes";
    }
    // The three files named above and nothing else.
    EXPECT_EQ(folderEntries().size(), 3u) << "no temporary file is left behind";
    // With room again the save replaces the file.
    EXPECT_EQ(DibSave(path("full.bmp").c_str(), image.dib()), 1);
    // 54 + 480 × 1920 bytes, the whole 24-bit picture.
    EXPECT_EQ(fs::file_size(path("full.bmp")), 921654u);
}

// Both writers replace a file as the user has it: a name of 250 bytes saves, a symbolic link
// stays and its file gets the picture, and an old file keeps its permissions.
TEST_F(DibFileTest, SavesKeepNamesLinksAndModes) {
    TestImage image(47, 33);
    for (const char* ext : {".bmp", ".png"}) {
        // The name is 250 bytes including the extension.
        const std::string longName = std::string(250 - strlen(ext), 'n') + ext;
        EXPECT_EQ(DibSave(path(longName).c_str(), image.dib()), 1) << longName.size() << " bytes";
        EXPECT_GT(fs::file_size(path(longName)), 100u) << ext;

        const std::string real = std::string("real") + ext, link = std::string("link") + ext;
        writeFile(path(real), "earlier picture");
        fs::permissions(path(real), fs::perms::owner_read | fs::perms::owner_write);
        // The link's target is the relative name, resolved in the test folder.
        fs::create_symlink(real, path(link));
        EXPECT_EQ(DibSave(path(link).c_str(), image.dib()), 1) << ext;
        EXPECT_TRUE(fs::is_symlink(path(link))) << ext;
        EXPECT_GT(fs::file_size(path(real)), 100u) << ext;  // more than the old text
        // The old file's owner-only read and write mode survives the replacement.
        EXPECT_EQ(fs::status(path(real)).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write)
            << ext;
    }
    // For each extension: the long name, the real file and the link.
    EXPECT_EQ(folderEntries().size(), 6u) << "no temporary file is left behind";
}

// Skipped when identify is not on the PATH.
TEST_F(DibFileTest, SavedFilesOpenInImageMagick) {
    if (std::system("command -v identify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "identify (ImageMagick) is not installed";
    TestImage image(47, 33);
    const std::pair<const char*, const char*> files[] = {{"m.bmp", "BMP"},
                                                         {"m.jpg", "JPEG"},
                                                         {"m.gif", "GIF"},
                                                         {"m.tiff", "TIFF"},
                                                         {"m.png", "PNG"}};
    for (const auto& [name, format] : files) {
        ASSERT_EQ(DibSave(path(name).c_str(), image.dib()), 1) << name;
        // The path is put inside single quotes for the shell; the names used here contain none.
        std::string command = "identify -format '%m %w %h' '" + path(name) + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char output[256] = "";
        size_t n = fread(output, 1, sizeof output - 1, pipe);
        output[n] = '\0';
        EXPECT_EQ(pclose(pipe), 0) << name << ": " << output;
        std::string text(output);
        // rfind with position 0 returns 0 only when the output starts with the format name.
        EXPECT_EQ(text.rfind(format, 0), 0u) << name << ": " << text;
        EXPECT_NE(text.find(" 47 33"), std::string::npos) << name << ": " << text;
    }
}

}  // namespace
