// The byte-permutation gather for 24-bit sources (AVX-512 VBMI), chosen at run time.
#include <immintrin.h>

#include "ColumnMap.h"
#include "kernel/CpuFeatures.h"

namespace gdi {

bool hasVectorGather() {
    return cpuHas(CpuFeature::Avx512Vbmi);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void gatherGroups24(
    const uint8_t* row, const uint8_t* next, const ColumnGroup* groups, int count, uint32_t* out) {
    const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF);
    for (int g = 0; g < count; ++g) {
        const ColumnGroup& group = groups[g];
        const uint8_t* window = row + group.base;
        if (next) {
            // A hint only: it never faults, even past the row's end.
            _mm_prefetch(reinterpret_cast<const char*>(next + group.base), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(next + group.base + 64), _MM_HINT_T0);
        }
        __m512i low, high;
        if (group.maskHigh == ~uint64_t(0)) {
            low = _mm512_loadu_si512(window);
            high = _mm512_loadu_si512(window + 64);
        } else {
            // Near the row's end only the window's own bytes are read.
            low = _mm512_maskz_loadu_epi8(group.maskLow, window);
            high = _mm512_maskz_loadu_epi8(group.maskHigh, window + 64);
        }
        const __m512i index = _mm512_load_si512(group.index);
        const __m512i pixels = _mm512_permutex2var_epi8(low, index, high);
        _mm512_mask_storeu_epi32(out, __mmask16((1u << group.columns) - 1),
                                 _mm512_and_si512(pixels, rgb));
        out += group.columns;
    }
}

}  // namespace gdi
