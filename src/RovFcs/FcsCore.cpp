#include "FcsCore.h"

#include <algorithm>
#include <new>

#include "LumaKernels.h"

using rovfcs::LumaKernels;

namespace {

const RECT kDefaultArea = {0, 0, 100, 100};

struct PixelView {
    const BYTE* bits;
    ptrdiff_t stride;
    int width;
    int height;
    int bytesPerPixel;

    // Only 8-bit (the byte itself) and 24-bit pixels have a luminance.
    bool hasLuminance() const { return bytesPerPixel == 1 || bytesPerPixel == 3; }
};

bool viewImage(HDIB image, PixelView* view) {
    view->bits = static_cast<const BYTE*>(DibGetBits(image));
    view->width = DibGetWidth(image);
    view->height = DibGetHeight(image);
    view->bytesPerPixel = DibGetBitCount(image) / 8;
    view->stride = DibGetRowStride(image);
    return view->bits != nullptr;
}

// An area clipped to the image. Areas are clipped, never refused: the measures read only
// pixels inside the image, and an area that lies within it is evaluated unchanged.
struct Span {
    int left = 0;
    int top = 0;
    int columns = 0;
    int rows = 0;
};

Span clipArea(const RECT& area, const PixelView& view) {
    // Right is included, bottom is not. 64-bit so that extreme coordinates cannot overflow.
    const int64_t left = std::max<int64_t>(area.left, 0);
    const int64_t right = std::min<int64_t>(area.right, int64_t{view.width} - 1);
    const int64_t top = std::max<int64_t>(area.top, 0);
    const int64_t bottom = std::min<int64_t>(area.bottom, view.height);
    Span span;
    if (right >= left && bottom > top && view.hasLuminance())
        span = {int(left), int(top), int(right - left + 1), int(bottom - top)};
    return span;
}

// The first pixel of row `row` of the span.
const BYTE* spanRow(const PixelView& view, const Span& span, int row) {
    return view.bits + (span.top + row) * view.stride + ptrdiff_t{span.left} * view.bytesPerPixel;
}

// The sum of the luminance of one row of the span: the image's own bytes for 8-bit pixels;
// 24-bit pixels are converted into `luma` (span.columns bytes), which then holds the row.
uint64_t sumRow(const PixelView& view, const LumaKernels& kernels, const Span& span, int row,
                BYTE* luma) {
    const BYTE* pixels = spanRow(view, span, row);
    if (view.bytesPerPixel == 1)
        return kernels.sum(pixels, size_t(span.columns));
    return kernels.lumaSum24(pixels, size_t(span.columns), luma);
}

// Luminance sum and pixel count; 64-bit, so no image this program captures can overflow them.
struct AreaSum {
    uint64_t sum = 0;
    uint64_t count = 0;
    // 0.0 / 0.0, a quiet NaN, for an empty area.
    double mean() const { return double(sum) / double(count); }
};

AreaSum sumArea(const PixelView& view, const LumaKernels& kernels, const Span& span,
                BYTE* scratch) {
    AreaSum total;
    for (int row = 0; row < span.rows; ++row)
        total.sum += sumRow(view, kernels, span, row, scratch);
    total.count = uint64_t(span.columns) * uint64_t(span.rows);
    return total;
}

}  // namespace

CFcsCore::CFcsCore()
    : mode(0),
      normalizeValue(3000),
      image(nullptr),
      blackArea(kDefaultArea),
      whiteArea(kDefaultArea),
      searchArea(kDefaultArea),
      dfsArea(kDefaultArea),
      luminance(nullptr),
      lastResult(0.0),
      iniPath{},
      iniPathError(ERROR_SUCCESS),
      bufferWidth(0),
      bufferHeight(0),
      m_kernels(&rovfcs::bestLumaKernels()) {}

CFcsCore::~CFcsCore() {
    Cleanup();
}

BOOL CFcsCore::Initialize() {
    return TRUE;
}

const LumaKernels* CFcsCore::UseKernels(rovfcs::KernelPath path) {
    const LumaKernels* kernels = rovfcs::lumaKernels(path);
    if (kernels)
        m_kernels = kernels;
    return kernels;
}

int CFcsCore::SetImage(HDIB newImage) {
    if (!newImage)
        return ROV_ERR_NO_IMAGE;
    image = newImage;
    return SizeBuffer(DibGetWidth(image), DibGetHeight(image)) ? ROV_OK : ROV_ERR_NO_MEMORY;
}

// Kept while the image size stays; a failed allocation leaves no buffer and size 0 x 0.
bool CFcsCore::SizeBuffer(int width, int height) {
    if (width == bufferWidth && height == bufferHeight)
        return true;
    Cleanup();
    if (width <= 0 || height <= 0)
        return true;
    luminance = new (std::nothrow) BYTE[size_t(width) * size_t(height)];
    if (!luminance)
        return false;
    bufferWidth = width;
    bufferHeight = height;
    return true;
}

void CFcsCore::Cleanup() {
    delete[] luminance;
    luminance = nullptr;
    bufferWidth = 0;
    bufferHeight = 0;
}

void CFcsCore::SetMtfBlackArea(const RECT* area) {
    if (area)
        blackArea = *area;
}

void CFcsCore::SetMtfWhiteArea(const RECT* area) {
    if (area)
        whiteArea = *area;
}

void CFcsCore::SetMtfSearchArea(const RECT* area) {
    if (area)
        searchArea = *area;
}

void CFcsCore::SetDfsSearchArea(const RECT* area) {
    if (area)
        dfsArea = *area;
}

void CFcsCore::SetDfsNormalizeValue(int value) {
    normalizeValue = value;
}

void CFcsCore::SetMode(int newMode) {
    mode = newMode;
}

void CFcsCore::GetResult(double* out) const {
    if (out)
        *out = lastResult.load(std::memory_order_relaxed);
}

int CFcsCore::CalcDfs(double* out) {
    PixelView view;
    if (!image || !viewImage(image, &view))
        return ROV_ERR_NO_IMAGE;
    if (!SizeBuffer(view.width, view.height))
        return ROV_ERR_NO_MEMORY;

    // Each row's luminance is differenced as it is formed (at most through the buffer's
    // first row). Pixels without a luminance give no difference.
    const Span span = clipArea(dfsArea, view);
    uint64_t differences = 0;
    for (int row = 0; row < span.rows; ++row) {
        const BYTE* pixels = spanRow(view, span, row);
        differences += view.bytesPerPixel == 1
                           ? m_kernels->sumAbsDiff(pixels, size_t(span.columns))
                           : m_kernels->diffSum24(pixels, size_t(span.columns), luminance);
    }

    const double result = double(differences) / double(normalizeValue) / 100.0;
    lastResult.store(result, std::memory_order_relaxed);
    if (out)
        *out = result;
    return ROV_OK;
}

int CFcsCore::CalcMtf(double* out) {
    PixelView view;
    if (!image || !viewImage(image, &view))
        return ROV_ERR_NO_IMAGE;
    if (!SizeBuffer(view.width, view.height))
        return ROV_ERR_NO_MEMORY;
    const LumaKernels& kernels = *m_kernels;

    const double meanBlack = sumArea(view, kernels, clipArea(blackArea, view), luminance).mean();
    const double meanWhite = sumArea(view, kernels, clipArea(whiteArea, view), luminance).mean();
    double reference = meanWhite - meanBlack;
    if (reference < 0)
        reference = -reference;
    if (reference == 0)
        return ROV_OK;

    // The search area's luminance is kept in the buffer, one row per buffer row, for the
    // second visit.
    const Span span = clipArea(searchArea, view);
    AreaSum search;
    for (int row = 0; row < span.rows; ++row)
        search.sum +=
            sumRow(view, kernels, span, row, luminance + size_t(row) * size_t(bufferWidth));
    search.count = uint64_t(span.columns) * uint64_t(span.rows);

    // With integer luminances, Y > mean is Y > floor(mean) and Y < mean is Y < ceil(mean).
    // The split sums are exact integers below 2^53, so converting them gives the same
    // doubles as summing in doubles.
    rovfcs::SplitSums split;
    if (search.count > 0) {
        const double mean = search.mean();
        const int above = int(mean);
        const int below = double(above) == mean ? above : above + 1;
        for (int row = 0; row < span.rows; ++row) {
            const BYTE* luma = view.bytesPerPixel == 1
                                   ? spanRow(view, span, row)
                                   : luminance + size_t(row) * size_t(bufferWidth);
            kernels.split(luma, size_t(span.columns), above, below, &split);
        }
    }
    const double highMean = split.highCount ? double(split.highSum) / double(split.highCount) : 0.0;
    const double lowMean = split.lowCount ? double(split.lowSum) / double(split.lowCount) : 0.0;
    double contrast = highMean - lowMean;
    if (contrast < 0)
        contrast = -contrast;
    if (contrast == 0)
        return ROV_OK;

    const double result = contrast / reference;
    lastResult.store(result, std::memory_order_relaxed);
    if (out)
        *out = result;
    return ROV_OK;
}
