// Pixel loops marked with this get a second, AVX2 build beside the baseline one; the loader
// picks the one the processor runs. Sanitizer builds keep one build: the loader calls the
// selector before the sanitizer runtime is ready.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
#define TESSARO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSARO_VECTOR_CLONES
#endif
