// The shared data block behind arrays, and the array's block services.

#include "base/array/arry.h"

#include "base/array/large_buffer.h"
#include "base/text/any_error.h"

#include <algorithm>
#include <cstring>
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

char *NewBlock(uint32_t bytes) {
  void *raw = ::operator new(kAlign + bytes, std::align_val_t(kAlign));
  AdviseHugePages(raw, kAlign + bytes);
  char *payload = static_cast<char *>(raw) + kAlign;
  BlockHeader *h = HeaderOf(payload);
  h->refCount = 1;
  h->size = bytes;
  return payload;
}

void FreeBlock(char *payload) { ::operator delete(payload - kAlign, std::align_val_t(kAlign)); }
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
