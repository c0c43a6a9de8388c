/*
 * Passes the page-aligned part of a buffer to madvise and fills word buffers in parallel blocks.
 * Starts are rounded up and ends down, so bytes outside the given range are never advised, and a
 * range without a whole page is left alone.
 */
#include "base/array/large_buffer.h"

#include <algorithm>
#include <cstdint>
#include <sys/mman.h>

void AdviseHugePages(void *p, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  // Below a few huge pages the saving is small and the heap's own pages would be split.
  if (!p || bytes < 4 * kHuge)
    return;
  // With p at 3 MiB and 10 MiB of bytes, begin is 4 MiB and end 12 MiB: four huge pages are
  // advised.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHuge - 1);
  if (end > begin)
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE); // a hint only
}

void FillWordsInBlocks(uint64_t *p, size_t n, uint64_t pattern) {
  constexpr size_t kBlock = size_t{1} << 19; // words: 4 MiB
  const long long blocks = static_cast<long long>((n + kBlock - 1) / kBlock);
#pragma omp parallel for schedule(dynamic, 1) if (blocks > 1)
  for (long long b = 0; b < blocks; ++b) {
    const size_t at = static_cast<size_t>(b) * kBlock;
    // The last block may be short: 600000 words make two blocks, the second of 75712.
    std::fill_n(p + at, std::min(kBlock, n - at), pattern);
  }
}

namespace {

void AdviseWholePages(void *p, size_t bytes, int advice) {
  constexpr uintptr_t kPage = 4096;
  // Inward rounding matters here: dropping a page shared with a neighbouring allocation would
  // destroy that neighbour's data.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kPage - 1) & ~(kPage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kPage - 1);
  if (end > begin)
    madvise(reinterpret_cast<void *>(begin), end - begin, advice); // a hint only
}

} // namespace

void ReleasePagesLazily(void *p, size_t bytes) { AdviseWholePages(p, bytes, MADV_FREE); }

void ReturnPages(void *p, size_t bytes) { AdviseWholePages(p, bytes, MADV_DONTNEED); }
