// The shared data block behind arrays, and the array's block services.

#include "base/array/arry.h"

#include "base/array/cost_budget.h"
#include "base/array/large_buffer.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {
// The payload is aligned for vector loops; the header sits in the last bytes
// of the alignment gap, directly in front of the payload.
constexpr size_t kAlign = 64;

struct BlockHeader {
  int32_t refCount;
  uint32_t size;
};
static_assert(sizeof(BlockHeader) == 8);

BlockHeader *HeaderOf(const char *payload) {
  return reinterpret_cast<BlockHeader *>(const_cast<char *>(payload) - sizeof(BlockHeader));
}

// Frames are read, worked and dropped one after another, each in a block of the same size, and
// several at once when frames are read ahead. Handing the kernel such a block back and asking for
// a fresh one costs a page fault and a cleared page per 4 KiB (or 2 MiB) each time, a quarter of
// a frame's read. So the large blocks freed last are kept (all of one size, a few at most) and
// handed out again for requests of exactly their size. A fresh block of that size is only made
// when none is kept, so the kept and the live blocks never outnumber the most that were live at
// once. Their pages are given to the kernel to take back lazily under
// memory pressure (MADV_FREE), so the kept blocks hold no memory that the system needs. Any other
// large request drops them first, so they never add to the peak of large blocks. Sanitizer
// builds keep no block: a use after free must be seen there.
#if defined(__SANITIZE_ADDRESS__)
#define ORV_KEEP_SPARE_BLOCK 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_KEEP_SPARE_BLOCK 0
#endif
#endif
#ifndef ORV_KEEP_SPARE_BLOCK
#define ORV_KEEP_SPARE_BLOCK 1
#endif

constexpr size_t kSpareMinBytes = size_t{16} << 20;
constexpr int kSpareBlocks = 8;

std::mutex spareMutex;
void *spareRaw[kSpareBlocks] = {}; // reachable, so leak checkers do not count them at exit
int spareCount = 0;
size_t spareBytes = 0;

void DeleteRaw(void *raw) { ::operator delete(raw, std::align_val_t(kAlign)); }

// Moves the kept blocks to drop[] (under the lock); returns how many.
int TakeAllSpares(void *drop[kSpareBlocks]) {
  const int n = spareCount;
  for (int i = 0; i < n; ++i)
    drop[i] = spareRaw[i];
  spareCount = 0;
  spareBytes = 0;
  return n;
}

// A kept block when one has exactly total bytes; otherwise the kept blocks go when the request
// is large.
void *TakeSpare(size_t total) {
  if (!ORV_KEEP_SPARE_BLOCK || total < kSpareMinBytes)
    return nullptr;
  void *drop[kSpareBlocks];
  int dropped = 0;
  void *taken = nullptr;
  {
    std::lock_guard<std::mutex> lock(spareMutex);
    if (spareCount > 0 && spareBytes == total)
      taken = spareRaw[--spareCount];
    else
      dropped = TakeAllSpares(drop);
  }
  for (int i = 0; i < dropped; ++i)
    DeleteRaw(drop[i]);
  return taken;
}

// true when the block is kept instead of freed.
bool KeepSpare(void *raw, size_t total) {
  if (!ORV_KEEP_SPARE_BLOCK || total < kSpareMinBytes)
    return false;
  ReleasePagesLazily(raw, total);
  void *drop[kSpareBlocks];
  int dropped = 0;
  bool kept = false;
  {
    std::lock_guard<std::mutex> lock(spareMutex);
    if (spareCount > 0 && spareBytes != total)
      dropped = TakeAllSpares(drop);
    if (spareCount < kSpareBlocks) {
      spareRaw[spareCount++] = raw;
      spareBytes = total;
      kept = true;
    }
  }
  for (int i = 0; i < dropped; ++i)
    DeleteRaw(drop[i]);
  return kept;
}

char *NewBlock(uint32_t bytes) {
  const size_t total = kAlign + size_t{bytes};
  void *raw = TakeSpare(total);
  if (!raw) {
    raw = ::operator new(total, std::align_val_t(kAlign));
    AdviseHugePages(raw, total);
  }
  char *payload = static_cast<char *>(raw) + kAlign;
  BlockHeader *h = HeaderOf(payload);
  h->refCount = 1;
  h->size = bytes;
  return payload;
}

void FreeBlock(char *payload) {
  void *raw = payload - kAlign;
  if (!KeepSpare(raw, kAlign + size_t{HeaderOf(payload)->size}))
    DeleteRaw(raw);
}
} // namespace

void ReleaseBlock(char *payload) {
  if (!payload)
    return;
  if (--HeaderOf(payload)->refCount <= 0)
    FreeBlock(payload);
}

void ShareBlock(char *&field, char *payload) {
  field = payload;
  if (payload)
    ++HeaderOf(payload)->refCount;
}

int32_t BlockRefCount(const char *payload) { return payload ? HeaderOf(payload)->refCount : 0; }

uint32_t BlockSize(const char *payload) { return payload ? HeaderOf(payload)->size : 0; }

void Arry::AllocData(uint64_t bytes) {
  if (bytes == 0 || bytes > UINT32_MAX)
    throw ArryError(4, this, 0);
  CostBudget::ChargeBytes(bytes);
  char *fresh = NewBlock(static_cast<uint32_t>(bytes));
  ReleaseBlock(data);
  data = fresh;
}

void Arry::ReallocData(uint64_t bytes) {
  if (data && bytes > 0 && BlockRefCount(data) == 1) {
    uint64_t s = BlockSize(data);
    // Keep a block that is only a little too large: resizing to similar sizes
    // then costs nothing.
    if (s >= bytes && (s - bytes < 100 || s - bytes < bytes / 8))
      return;
  }
  ReleaseData();
  AllocData(bytes);
}

void Arry::ReleaseData() {
  ReleaseBlock(data);
  data = nullptr;
}

void Arry::ShareData(const Arry &other) { SetDataBlock(other.data); }

void Arry::SetDataBlock(char *payload) {
  // Take the new reference before dropping the old one, so that sharing the
  // block the array already holds never frees it.
  char *held = nullptr;
  ShareBlock(held, payload);
  ReleaseBlock(data);
  data = held;
}

void Arry::SetRawData(const void *bytes, uint64_t n) {
  uint64_t full = static_cast<uint64_t>(ElementSize()) * AllocatedCount();
  if (!data)
    AllocData(full);
  uint64_t m = std::min({n, full, static_cast<uint64_t>(BlockSize(data))});
  if (m > 0)
    std::memcpy(data, bytes, m);
}

bool Arry::IsShared() const { return BlockRefCount(data) > 1; }

bool Arry::SameData(const Arry &other) const {
  return records ? data == other.data : this == &other;
}
