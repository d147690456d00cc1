// Instruction-set extensions of the processor, for code that picks a vector path at run time.
// The one place such code asks; any thread may call it.
#pragma once

enum class CpuFeature {
    Ssse3,
    Avx2,
    Avx512Vbmi,  // AVX-512 F and BW with VBMI: byte permutations across 64 bytes
};

bool cpuHas(CpuFeature feature);
