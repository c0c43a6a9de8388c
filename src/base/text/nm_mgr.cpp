/*
 * Manages one malloc block described by a pointer and a capacity in elements. Alloc, Reserve and
 * Grow end in Replace, which swaps in a new block and sets both fields, while Assign does its own
 * swap because its source may lie in the old block. The element size is not stored, so calls that
 * work on the same contents must pass the same s. Growth moves the block, so pointers into it do
 * not survive a call that grows.
 */
#include "base/text/nm_mgr.h"

#include "base/text/byte_routines.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {
constexpr uint64_t kMaxBytes = std::numeric_limits<uint64_t>::max();

// Largest element count whose byte size can be represented.
uint64_t ElementLimit(size_t s) { return s ? kMaxBytes / s : kMaxBytes; }

void *AllocateBytes(uint64_t bytes) {
  if (bytes > std::numeric_limits<size_t>::max())
    throw std::bad_alloc();
  // malloc(0) may return null, which would be taken for a failure here, so a request for zero
  // bytes asks for one.
  void *p = std::malloc(bytes ? static_cast<size_t>(bytes) : 1);
  if (!p)
    throw std::bad_alloc();
  return p;
}
} // namespace

NMMgr::~NMMgr() { std::free(buffer); }

NMMgr::NMMgr(NMMgr &&other) noexcept : capacity(other.capacity), buffer(other.buffer) {
  other.capacity = 0;
  other.buffer = nullptr;
}

NMMgr &NMMgr::operator=(NMMgr &&other) noexcept {
  if (this != &other) {
    std::free(buffer);
    capacity = other.capacity;
    buffer = other.buffer;
    other.capacity = 0;
    other.buffer = nullptr;
  }
  return *this;
}

// New buffer of n elements; the old elements are copied when keep is set. The new buffer is
// taken before the old one is freed, so a failed allocation leaves the manager as it was.
void NMMgr::Replace(uint64_t n, size_t s, bool keep) {
  // Keeps n * s from wrapping: with s = 8 the largest n accepted is 2^61 - 1.
  if (n > ElementLimit(s))
    throw std::bad_alloc();
  void *fresh = AllocateBytes(n * s);
  if (keep && buffer)
    std::memcpy(fresh, buffer, (capacity < n ? capacity : n) * s);
  std::free(buffer);
  buffer = fresh;
  capacity = n;
}

void *NMMgr::Alloc(uint64_t n, size_t s) {
  Replace(n, s, false);
  return buffer;
}

void NMMgr::Reserve(uint64_t i, size_t s) {
  const uint64_t limit = ElementLimit(s);
  // No capacity can exceed such an index: fail rather than loop.
  if (i >= limit)
    throw std::bad_alloc();
  while (i >= capacity) {
    const uint64_t shortfall = i - capacity + 1;
    if (!buffer) {
      Replace(shortfall > capacity ? shortfall : 16, s, false);
      continue;
    }
    // Doubles, or jumps straight to the index: capacity 10 becomes 20 for i = 10 and 36 for i =
    // 35. Near the limit the step is halved, and the outer loop runs again until i fits.
    uint64_t increment = shortfall > capacity ? shortfall : capacity;
    while (increment > limit - capacity)
      increment /= 2;
    if (increment == 0)
      throw std::bad_alloc();
    Replace(capacity + increment, s, true);
  }
}

bool NMMgr::Grow(uint64_t n, size_t s) {
  const uint64_t limit = ElementLimit(s);
  uint64_t increment = n ? n : (capacity ? capacity : 16);
  // A step that is too large is halved until it fits, so true can also mean that fewer than n
  // elements were added.
  while (increment > limit - capacity) {
    increment /= 2;
    if (increment < 2)
      return false;
  }
  Replace(capacity + increment, s, true);
  return true;
}

bool NMMgr::GrowFill(uint64_t n, size_t s, const void *value) {
  // The old capacity is the index of the first new element: 10 elements grown with n = 0 become
  // 20, and 10 to 19 are filled.
  const uint64_t old = capacity;
  if (!Grow(n, s))
    return false;
  FillFrom(old, s, value);
  return true;
}

void NMMgr::FillFrom(uint64_t i, size_t s, const void *value) {
  if (i >= capacity || s == 0)
    return;
  FillPattern(static_cast<char *>(buffer) + i * s, (capacity - i) * s, value, s);
}

namespace {
// Compares bit patterns, loaded with memcpy so that neither pointer needs the alignment of U. For
// doubles, 0.0 and -0.0 therefore differ, while a NaN matches a NaN with the same bits.
template <class U> int64_t FindWord(const void *buffer, const void *value, uint64_t n) {
  U v;
  std::memcpy(&v, value, sizeof v);
  const char *p = static_cast<const char *>(buffer);
  for (uint64_t k = 0; k < n; ++k) {
    U e;
    std::memcpy(&e, p + k * sizeof(U), sizeof e);
    if (e == v)
      return static_cast<int64_t>(k);
  }
  return -1;
}
} // namespace

int64_t NMMgr::Find(size_t s, const void *value, uint64_t n) const {
  if (!buffer || !value || s == 0)
    return -1;
  // The capacity is only the outer bound; elements beyond the used ones may be uninitialised, so n
  // has to stop at the used count.
  if (n > capacity)
    n = capacity;
  switch (s) {
  case 1:
    return FindWord<uint8_t>(buffer, value, n);
  case 2:
    return FindWord<uint16_t>(buffer, value, n);
  case 4:
    return FindWord<uint32_t>(buffer, value, n);
  case 8:
    return FindWord<uint64_t>(buffer, value, n);
  default:
    break;
  }
  const char *p = static_cast<const char *>(buffer);
  for (uint64_t k = 0; k < n; ++k)
    if (std::memcmp(p + k * s, value, s) == 0)
      return static_cast<int64_t>(k);
  return -1;
}

void NMMgr::Assign(const void *source, uint64_t n, size_t s) {
  if (!source || n == 0)
    return;
  if (capacity < n) {
    if (n > ElementLimit(s))
      throw std::bad_alloc();
    // The source may lie in the old buffer: copy before freeing it.
    void *fresh = AllocateBytes(n * s);
    std::memcpy(fresh, source, n * s);
    std::free(buffer);
    buffer = fresh;
    capacity = n;
    return;
  }
  // The block and its capacity stay, elements from n on keep their values, and memmove allows an
  // overlapping source.
  std::memmove(buffer, source, n * s);
}
