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
// several at once when frames are read ahead; star detection and the working buffers come and go
// beside them in sizes of their own. Handing the kernel such a block back and asking for a fresh
// one costs a page fault and a cleared page per 4 KiB (or 2 MiB) each time, a quarter of a
// frame's read. So large freed blocks are kept, a few of several sizes, and handed out again for
// requests of exactly their size. Their pages are given to the kernel to take back lazily under
// memory pressure (MADV_FREE), so the kept blocks hold no memory that the system needs.
//
// Kept blocks must not raise the peak: a large request that finds no block of its size first
// frees the oldest kept blocks until as many bytes as it asks for are gone (or none is left),
// so kept and live large blocks together never exceed the most that were live at once.
// Sanitizer builds keep no block: a use after free must be seen there.
#if defined(__SANITIZE_ADDRESS__)
#define ORV_KEEP_FREED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_KEEP_FREED_BLOCKS 0
#endif
#endif
#ifndef ORV_KEEP_FREED_BLOCKS
#define ORV_KEEP_FREED_BLOCKS 1
#endif

constexpr size_t kKeepMinBytes = size_t{4} << 20;

struct KeptBlock {
  void *raw;
  size_t total; // with the alignment gap
};

// Oldest first. The array is reachable, so leak checkers do not count the blocks at exit.
std::mutex keptMutex;
KeptBlock kept[kMaxKeptBlocks] = {};
int keptCount = 0;
size_t keptTotal = 0;

void DeleteRaw(void *raw) { ::operator delete(raw, std::align_val_t(kAlign)); }

// Moves the oldest kept blocks to drop[] (under the lock) until at least `bytes` are gone or
// none is left; returns how many.
int TakeOldest(size_t bytes, void *drop[kMaxKeptBlocks]) {
  int n = 0;
  size_t gone = 0;
  while (n < keptCount && gone < bytes) {
    drop[n] = kept[n].raw;
    gone += kept[n].total;
    ++n;
  }
  std::copy(kept + n, kept + keptCount, kept);
  keptCount -= n;
  keptTotal -= gone;
  return n;
}

void DeleteAll(void *const drop[], int n) {
  for (int i = 0; i < n; ++i)
    DeleteRaw(drop[i]);
}

// The kept block of exactly total bytes kept last, else null after making room for a fresh one.
void *TakeKept(size_t total) {
  if (!ORV_KEEP_FREED_BLOCKS || total < kKeepMinBytes)
    return nullptr;
  void *drop[kMaxKeptBlocks];
  int dropped = 0;
  void *taken = nullptr;
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    for (int i = keptCount - 1; i >= 0 && !taken; --i)
      if (kept[i].total == total) {
        taken = kept[i].raw;
        std::copy(kept + i + 1, kept + keptCount, kept + i);
        --keptCount;
        keptTotal -= total;
      }
    if (!taken)
      dropped = TakeOldest(total, drop);
  }
  DeleteAll(drop, dropped);
  return taken;
}

// true when the block is kept instead of freed.
bool Keep(void *raw, size_t total) {
  if (!ORV_KEEP_FREED_BLOCKS || total < kKeepMinBytes || total > kMaxKeptBytes)
    return false;
  ReleasePagesLazily(raw, total);
  void *drop[kMaxKeptBlocks];
  int dropped = 0;
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    const size_t over = keptTotal + total > kMaxKeptBytes ? keptTotal + total - kMaxKeptBytes : 0;
    dropped = TakeOldest(over, drop);
    if (keptCount == kMaxKeptBlocks) {
      drop[dropped++] = kept[0].raw;
      keptTotal -= kept[0].total;
      std::copy(kept + 1, kept + keptCount, kept);
      --keptCount;
    }
    kept[keptCount++] = {raw, total};
    keptTotal += total;
  }
  DeleteAll(drop, dropped);
  return true;
}

char *NewBlock(uint32_t bytes) {
  char *payload = static_cast<char *>(NewPooledBuffer(bytes));
  BlockHeader *h = HeaderOf(payload);
  h->refCount = 1;
  h->size = bytes;
  return payload;
}

void FreeBlock(char *payload) {
  void *raw = payload - kAlign;
  if (!Keep(raw, kAlign + size_t{HeaderOf(payload)->size}))
    DeleteRaw(raw);
}
} // namespace

void *NewPooledBuffer(size_t bytes) {
  const size_t total = kAlign + bytes;
  void *raw = TakeKept(total);
  if (!raw) {
    raw = ::operator new(total, std::align_val_t(kAlign));
    AdviseHugePages(raw, total);
  }
  return static_cast<char *>(raw) + kAlign;
}

void FreePooledBuffer(void *p, size_t bytes) {
  if (!p)
    return;
  void *raw = static_cast<char *>(p) - kAlign;
  if (!Keep(raw, kAlign + bytes))
    DeleteRaw(raw);
}

KeptBlockTotals KeptBlocks() {
  std::lock_guard<std::mutex> lock(keptMutex);
  return {keptCount, keptTotal - size_t{kAlign} * keptCount};
}

void DropKeptBlocks() {
  void *drop[kMaxKeptBlocks];
  int dropped = 0;
  {
    std::lock_guard<std::mutex> lock(keptMutex);
    dropped = TakeOldest(keptTotal + 1, drop);
  }
  DeleteAll(drop, dropped);
}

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

void Arry::UnshareBlock() {
  if (!IsShared())
    return;
  const uint32_t bytes = BlockSize(data);
  CostBudget::ChargeBytes(bytes);
  char *fresh = NewBlock(bytes);
  std::memcpy(fresh, data, bytes);
  ReleaseBlock(data);
  data = fresh;
}

bool Arry::SameData(const Arry &other) const {
  return records ? data == other.data : this == &other;
}
