#include "RowOps.h"

#include <immintrin.h>

#include "kernel/CpuFeatures.h"

namespace gdi {

namespace {

__attribute__((target("avx2"))) void fillAvx2(uint32_t* out, size_t n, uint32_t px) {
    const __m256i v = _mm256_set1_epi32(int(px));
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    for (; i < n; ++i)
        out[i] = px;
}

__attribute__((target("avx2"))) void copyAvx2(uint32_t* out, const uint32_t* in, size_t n) {
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_and_si256(v, rgb));
    }
    for (; i < n; ++i)
        out[i] = in[i] & 0x00FFFFFFu;
}

}  // namespace

void fillPixels32(uint32_t* out, size_t n, uint32_t px) {
    if (n >= 8 && cpuHas(CpuFeature::Avx2)) {
        fillAvx2(out, n, px);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = px;
}

void copyPixels32(uint32_t* out, const uint32_t* in, size_t n) {
    if (n >= 8 && cpuHas(CpuFeature::Avx2)) {
        copyAvx2(out, in, n);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        out[i] = in[i] & 0x00FFFFFFu;
}

}  // namespace gdi
