// Images of any size, type and alignment through the accessors, painting with any rectangles
// and the BMP writer. Sizes that are accepted must fit every accessor; only images small
// enough to hold in memory are painted and written.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "MemoryCanvas.h"
#include "RovUtil/RovUtil.h"
#include "ScratchFolder.h"

namespace {

constexpr int64_t MaxPaintedBytes = 1 << 18;

int32_t typeCode(FuzzInput& in) {
    const uint8_t pick = in.byte();
    return pick < 0xF0 ? int32_t(pick % 17) : in.i32();  // 16 and beyond are refused
}

int32_t alignment(FuzzInput& in) {
    const uint8_t pick = in.byte();
    return pick < 0xF0 ? int32_t(pick % 9) : in.i32();
}

RECT rectangle(FuzzInput& in) {
    RECT r;
    r.left = in.coordinate();
    r.top = in.coordinate();
    r.right = in.coordinate();
    r.bottom = in.coordinate();
    return r;
}

// What every accessor says of an image DibCreate accepted.
void checkAccessors(HDIB dib, const void* bits, int width, int height) {
    const int64_t w = width < 0 ? -int64_t(width) : width;
    const int64_t h = height < 0 ? -int64_t(height) : height;
    FUZZ_CHECK(DibIsWrapper(dib) == 1);
    FUZZ_CHECK(DibGetBits(dib) == bits);
    FUZZ_CHECK(DibGetWidth(dib) == w);
    FUZZ_CHECK(DibGetHeight(dib) == h);
    const int bitCount = DibGetBitCount(dib);
    FUZZ_CHECK(bitCount >= 8 && bitCount <= 120 && bitCount % 8 == 0);
    const int64_t stride = DibGetRowStride(dib);
    FUZZ_CHECK(stride == (w * (bitCount / 8) + 3) / 4 * 4);
    FUZZ_CHECK(stride * h <= int64_t(0xFFFFFFFF));
    const auto* header = static_cast<const BITMAPINFOHEADER*>(DibGetHeader(dib));
    FUZZ_CHECK(header && header->biSize == sizeof(BITMAPINFOHEADER) && header->biHeight == -h);
    FUZZ_CHECK(DibHeaderGetPaletteSize(header) == (bitCount == 8 ? 1024 : 0));
    FUZZ_CHECK(DibHeaderGetBits(const_cast<BITMAPINFOHEADER*>(header)) != nullptr);
}

// The BMP holds the rows its header declares, and writing it left the image's own header
// alone. Its size field counts the image's biSizeImage, which is the rows' size for images made
// with 4-byte alignment (the only ones the program makes).
void checkBmp(HDIB dib, const RECT* rect, int align) {
    static const std::string path = std::string(scratchFolder()) + "/fuzz.bmp";
    const auto* header = static_cast<const BITMAPINFOHEADER*>(DibGetHeader(dib));
    const BITMAPINFOHEADER kept = *header;
    std::remove(path.c_str());
    const int written = DibWriteBmp(path.c_str(), dib, rect);
    FUZZ_CHECK(std::memcmp(&kept, header, sizeof kept) == 0);
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!written) {
        FUZZ_CHECK(file.empty());
        return;
    }
    BITMAPFILEHEADER fh;
    BITMAPINFOHEADER bi;
    FUZZ_CHECK(file.size() >= sizeof fh + sizeof bi);
    std::memcpy(&fh, file.data(), sizeof fh);
    std::memcpy(&bi, file.data() + sizeof fh, sizeof bi);
    FUZZ_CHECK(fh.bfType == 0x4D42);
    if (align == 4)
        FUZZ_CHECK(fh.bfSize == file.size());
    FUZZ_CHECK(fh.bfOffBits == sizeof fh + sizeof bi + DibHeaderGetPaletteSize(header));
    FUZZ_CHECK(bi.biWidth > 0 && bi.biWidth <= header->biWidth);
    FUZZ_CHECK(bi.biHeight > 0 && bi.biHeight <= -header->biHeight);
    const int64_t rowBytes = (int64_t(bi.biWidth) * (bi.biBitCount / 8) + 3) / 4 * 4;
    FUZZ_CHECK(int64_t(file.size()) - fh.bfOffBits == rowBytes * bi.biHeight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);

    // Any size: no pixel memory is needed for the accessors.
    {
        const int32_t width = in.coordinate(), height = in.coordinate();
        const int32_t type = typeCode(in), align = alignment(in);
        static char notRead;
        HDIB dib = DibCreate(&notRead, width, height, type, align);
        if (dib) {
            checkAccessors(dib, &notRead, width, height);
            DibDestroy(dib);
        }
    }

    // A small image, painted and written.
    const uint8_t shape = in.byte();
    const int32_t width = (1 + in.byte() % 64) * (shape & 1 ? -1 : 1);
    const int32_t height = (1 + in.byte() % 64) * (shape & 2 ? -1 : 1);
    const int32_t type = typeCode(in), align = alignment(in);
    HDIB probe = DibCreate(nullptr, width, height, type, align);
    if (!probe)
        return 0;
    const int64_t bytes = int64_t(DibGetRowStride(probe)) * DibGetHeight(probe);
    DibDestroy(probe);
    if (bytes > MaxPaintedBytes)
        return 0;
    // Exactly the rows painting and writing read, so that a read past them is caught.
    std::vector<uint8_t> pixels(static_cast<size_t>(bytes));
    const std::string_view fill = in.bytes(64);
    for (size_t i = 0; i < pixels.size() && !fill.empty(); ++i)
        pixels[i] = uint8_t(fill[i % fill.size()]);
    HDIB dib = DibCreate(pixels.data(), width, height, type, align);
    FUZZ_CHECK(dib);
    checkAccessors(dib, pixels.data(), width, height);

    const int canvasWidth = 1 + in.byte() % 40, canvasHeight = 1 + in.byte() % 40;
    MemoryCanvas canvas(canvasWidth, canvasHeight, shape & 4, shape & 8 ? 24 : 32);
    const HDC dc = canvas.dc();
    HPALETTE palette = nullptr;
    if (shape & 16) {
        LOGPALETTE lp{};
        lp.palVersion = 0x300;
        lp.palNumEntries = 1;
        lp.palPalEntry[0] = {1, 2, 3, 0};
        palette = CreatePalette(&lp);
    }

    for (int calls = in.byte() % 4 + 1; calls > 0 && !in.empty(); --calls) {
        const uint8_t how = in.byte();
        const RECT dst = rectangle(in), src = rectangle(in);
        if (how & 1)
            DibPaint(dc, &dst, dib, &src, palette);
        else
            DibDraw(dc, dib, how & 2 ? &dst : nullptr, how & 4 ? &src : nullptr);
    }
    if (shape & 32) {
        const RECT rect = rectangle(in);
        checkBmp(dib, shape & 64 ? &rect : nullptr, align);
    }

    if (palette)
        DeleteObject(palette);
    DibDestroy(dib);
    return 0;
}
