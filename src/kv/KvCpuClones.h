// On x86 a function marked KV_AVX2_CLONES is built twice, plain and for AVX2,
// and the loader picks the second where the processor has it. The panel's ARM
// core has one vector unit, which the plain build uses. The choice is an
// ifunc resolved before any sanitizer runtime is up, which ThreadSanitizer
// cannot survive: its builds keep the plain code.
#pragma once

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define KV_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KV_AVX2_CLONES
#endif
