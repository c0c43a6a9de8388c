#pragma once
// Rows of a pixel loop may run in parallel when every row writes only its own pixels, so the
// result is the same as in the serial order. Without OpenMP the loops run serially.

// A kernel compiled twice, plain and for AVX2, the variant picked once when the program loads.
// AVX2 brings no fused multiply-add, so both variants round every operation alike and give the
// same results to the bit. Clang does not clone templates; its builds (the fuzzers) keep the
// plain variant.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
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
#define ORV_PARALLEL_BLOCKS ORV_PRAGMA(omp parallel for schedule(dynamic, 1))
#define ORV_PARALLEL_BLOCKS_SUM(var)                                                               \
  ORV_PRAGMA(omp parallel for schedule(dynamic, 1) reduction(+ : var))
// Several loops of one step in one parallel region: between them the threads wait at a barrier
// instead of leaving the region, so no serial stretch separates the loops. Inside it,
// ORV_SHARE_ROWS and ORV_SHARE_BLOCKS_SUM hand out a loop's iterations (the region's variables
// named in a sum are shared, as the clause requires).
#define ORV_PARALLEL_REGION ORV_PRAGMA(omp parallel)
#define ORV_SHARE_ROWS ORV_PRAGMA(omp for schedule(static))
#define ORV_SHARE_BLOCKS_SUM(var) ORV_PRAGMA(omp for schedule(dynamic, 1) reduction(+ : var))
#else
#define ORV_SIMD
#define ORV_PARALLEL_ROWS
#define ORV_PARALLEL_ROWS_SUM(var)
#define ORV_PARALLEL_BLOCKS
#define ORV_PARALLEL_BLOCKS_SUM(var)
#define ORV_PARALLEL_REGION
#define ORV_SHARE_ROWS
#define ORV_SHARE_BLOCKS_SUM(var)
#endif

#include <cstddef>
#include <cstring>

// Zeroes a large buffer in blocks shared out among the threads: one thread alone clears at a
// fraction of the memory's bandwidth while the others wait.
inline void ClearInBlocks(void *p, size_t bytes) {
  constexpr size_t kBlock = size_t{1} << 22;
  const long long blocks = static_cast<long long>((bytes + kBlock - 1) / kBlock);
  char *c = static_cast<char *>(p);
  ORV_PARALLEL_BLOCKS
  for (long long b = 0; b < blocks; ++b) {
    const size_t at = static_cast<size_t>(b) * kBlock;
    std::memset(c + at, 0, bytes - at < kBlock ? bytes - at : kBlock);
  }
}
