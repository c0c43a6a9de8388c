/*
 * Moves, swaps and fills raw memory without allocating; a length of 0 makes each routine a no-op.
 */
#include "base/text/byte_routines.h"

#include <cstring>

void MoveBytes(void *target, const void *source, size_t n) {
  // A null pointer is not allowed in memmove even for 0 bytes, so empty ranges are kept away from
  // it.
  if (n)
    std::memmove(target, source, n);
}

void SwapBlocks(void *a, void *b, size_t n) {
  constexpr size_t kStep = 128;
  unsigned char buffer[kStep];
  auto *pa = static_cast<unsigned char *>(a);
  auto *pb = static_cast<unsigned char *>(b);
  while (n) {
    const size_t k = n < kStep ? n : kStep;
    std::memcpy(buffer, pa, k);
    std::memcpy(pa, pb, k);
    std::memcpy(pb, buffer, k);
    pa += k;
    pb += k;
    n -= k;
  }
}

void FillPattern(void *target, size_t n, const void *element, size_t s) {
  if (n == 0 || s == 0)
    return;
  auto *out = static_cast<unsigned char *>(target);
  const auto *e = static_cast<const unsigned char *>(element);
  size_t same = 1;
  while (same < s && e[same] == e[0])
    ++same;
  if (same == s) {
    std::memset(out, e[0], n);
    return;
  }
  // One copy, then double the filled part until the rest is shorter than it.
  size_t filled = n < s ? n : s;
  std::memcpy(out, e, filled);
  while (filled < n) {
    // Until the last step filled is a multiple of s, so copying from the start keeps the pattern
    // in phase: n = 10, s = 3 grows 3, 6, 10.
    const size_t k = filled < n - filled ? filled : n - filled;
    std::memcpy(out + filled, out, k);
    filled += k;
  }
}
