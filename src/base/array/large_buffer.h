#pragma once
// Large pixel buffers. Frames and planes are tens to hundreds of megabytes, written once right
// after they are allocated; with 4 KiB pages the first touch of every page is a fault of its own
// (tens of thousands per frame, each far dearer than its writes under virtualisation). Buffers
// of several megabytes therefore ask the kernel for huge pages, and those that are filled
// completely by their first loop are not cleared before it.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

// Asks for huge pages over the whole 2 MiB pages inside [p, p + bytes); nothing for small
// buffers or where the kernel does not offer them. Call before the first write.
void AdviseHugePages(void *p, size_t bytes);

// Writes the pattern into n words in blocks shared out among the threads: into a fresh buffer
// one thread alone takes every page fault in turn while the others wait.
void FillWordsInBlocks(uint64_t *p, size_t n, uint64_t pattern);

// Lets the kernel take back the whole pages inside [p, p + bytes) when it needs memory; until
// then they keep their contents and cost nothing to touch again. The contents are undefined
// afterwards (zero where a page was taken).
void ReleasePagesLazily(void *p, size_t bytes);
// Gives the whole pages inside [p, p + bytes) back to the kernel at once, so that they no longer
// count towards the process's memory; they read as zeros when touched again.
void ReturnPages(void *p, size_t bytes);

// Elements are default-initialised (left as they come for plain types) and large allocations
// advised for huge pages.
template <class T> struct LargeBufferAllocator {
  using value_type = T;
  LargeBufferAllocator() = default;
  template <class U> LargeBufferAllocator(const LargeBufferAllocator<U> &) {}

  T *allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T))
      throw std::bad_array_new_length();
    T *p = static_cast<T *>(::operator new(n * sizeof(T)));
    AdviseHugePages(p, n * sizeof(T));
    return p;
  }
  void deallocate(T *p, size_t) { ::operator delete(p); }
  template <class U, class... Args> void construct(U *p, Args &&...args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void *>(p)) U;
    else
      ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
  }
  template <class U> bool operator==(const LargeBufferAllocator<U> &) const { return true; }
};

template <class T> using LargeVector = std::vector<T, LargeBufferAllocator<T>>;

// Buffers from the pool that array data blocks come from (base/array/arry_block.cpp): a large
// buffer freed is kept for the next request of its size, whose pages then need no clearing by
// the kernel. Aligned to 64 bytes; freed with the size it was asked with.
void *NewPooledBuffer(size_t bytes);
void FreePooledBuffer(void *p, size_t bytes);

template <class T> struct PooledAllocator {
  using value_type = T;
  PooledAllocator() = default;
  template <class U> PooledAllocator(const PooledAllocator<U> &) {}

  T *allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T) / 2)
      throw std::bad_array_new_length();
    return static_cast<T *>(NewPooledBuffer(n * sizeof(T)));
  }
  void deallocate(T *p, size_t n) { FreePooledBuffer(p, n * sizeof(T)); }
  template <class U> bool operator==(const PooledAllocator<U> &) const { return true; }
};
