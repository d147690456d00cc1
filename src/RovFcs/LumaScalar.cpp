// Plain C++ kernels: the reference the vector paths must match, and the path for processors
// without SSSE3.
#include <initializer_list>

#include "LumaKernels.h"
#include "kernel/CpuFeatures.h"

namespace rovfcs {
namespace {

void luma24Scalar(const uint8_t* bgr, size_t n, uint8_t* luma) {
    for (size_t i = 0; i < n; ++i, bgr += 3)
        luma[i] = static_cast<uint8_t>(lumaOfPixelFast(bgr[0], bgr[1], bgr[2]));
}

uint64_t sumAbsDiffScalar(const uint8_t* luma, size_t n) {
    uint64_t total = 0;
    for (size_t i = 0; i + 1 < n; ++i)
        total += luma[i + 1] > luma[i] ? luma[i + 1] - luma[i] : luma[i] - luma[i + 1];
    return total;
}

uint64_t sumScalar(const uint8_t* luma, size_t n) {
    uint64_t total = 0;
    for (size_t i = 0; i < n; ++i)
        total += luma[i];
    return total;
}

void splitScalar(const uint8_t* luma, size_t n, int above, int below, SplitSums* sums) {
    for (size_t i = 0; i < n; ++i) {
        const int y = luma[i];
        if (y > above) {
            sums->highSum += y;
            ++sums->highCount;
        } else if (y < below) {
            sums->lowSum += y;
            ++sums->lowCount;
        }
    }
}

}  // namespace

void addHighSide(const HighSide& high, const uint8_t* luma, size_t done, size_t n, int above,
                 bool integralMean, SplitSums* sums) {
    sums->highSum += high.highSum;
    sums->highCount += high.highCount;
    sums->lowSum += high.total - high.highSum - high.ties * uint64_t(above);
    sums->lowCount += done - high.highCount - high.ties;
    splitScalar(luma + done, n - done, above, integralMean ? above : above + 1, sums);
}

namespace detail {
const LumaKernels kScalarKernels = {luma24Scalar,
                                    sumAbsDiffScalar,
                                    sumScalar,
                                    splitScalar,
                                    diffSum24Stored<luma24Scalar, sumAbsDiffScalar>,
                                    lumaSum24Stored<luma24Scalar, sumScalar>};
}

const LumaKernels* lumaKernels(KernelPath path) {
    switch (path) {
    case KernelPath::Scalar: return &detail::kScalarKernels;
    case KernelPath::Sse: return cpuHas(CpuFeature::Ssse3) ? &detail::kSseKernels : nullptr;
    case KernelPath::Avx2: return cpuHas(CpuFeature::Avx2) ? &detail::kAvx2Kernels : nullptr;
    case KernelPath::Avx512:
        return cpuHas(CpuFeature::Avx512Vbmi) ? &detail::kAvx512Kernels : nullptr;
    }
    return nullptr;
}

const LumaKernels& bestLumaKernels() {
    static const LumaKernels* const best = [] {
        for (KernelPath path : {KernelPath::Avx512, KernelPath::Avx2, KernelPath::Sse})
            if (const LumaKernels* kernels = lumaKernels(path))
                return kernels;
        return &detail::kScalarKernels;
    }();
    return *best;
}

}  // namespace rovfcs
