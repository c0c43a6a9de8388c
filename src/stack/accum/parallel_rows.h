#pragma once
// Rows of a pixel loop may run in parallel when every row writes only its own pixels, so the
// result is the same as in the serial order. Without OpenMP the loops run serially.

// A kernel compiled twice, plain and for AVX2, the variant picked once when the program loads.
// AVX2 brings no fused multiply-add, so both variants round every operation alike and give the
// same results to the bit.
#if defined(__x86_64__) && defined(__GNUC__)
#define ORV_AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define ORV_AVX2_CLONES
#endif

#ifdef _OPENMP
#define ORV_PRAGMA(x) _Pragma(#x)
// A loop whose iterations are independent, run in vector lanes (each lane computes exactly
// what the scalar loop would).
#define ORV_SIMD ORV_PRAGMA(omp simd)
#define ORV_PARALLEL_ROWS ORV_PRAGMA(omp parallel for schedule(static))
#define ORV_PARALLEL_ROWS_SUM(var) ORV_PRAGMA(omp parallel for schedule(static) reduction(+ : var))
// Blocks of rows handed out as threads come free: the adding loops share the cores with the
// threads that read frames ahead, and a thread held up no longer holds up the whole step.
#define ORV_PARALLEL_BLOCKS_SUM(var)                                                               \
  ORV_PRAGMA(omp parallel for schedule(dynamic, 1) reduction(+ : var))
#else
#define ORV_SIMD
#define ORV_PARALLEL_ROWS
#define ORV_PARALLEL_ROWS_SUM(var)
#define ORV_PARALLEL_BLOCKS_SUM(var)
#endif
