#pragma once
// Growable element buffers. NMMgr is untyped: every operation takes the element size s, and
// counts, indexes and capacities are in elements. NewMem<T> types it, NewList<T> adds a count of
// used elements. Contents are raw bytes (copied with memcpy, new elements not initialised),
// so the typed forms are for trivially copyable types only.
//
// Growth: the first Reserve on an empty buffer allocates exactly what is needed, a plain Grow
// of an empty buffer starts at 16 elements, later growth doubles (or jumps to what is needed).
// Allocation failure throws std::bad_alloc; so does a Reserve whose byte size cannot exist.

#include <cstddef>
#include <cstdint>
#include <type_traits>

class NMMgr {
public:
  NMMgr() = default;
  ~NMMgr();
  NMMgr(const NMMgr &) = delete;
  NMMgr &operator=(const NMMgr &) = delete;
  NMMgr(NMMgr &&other) noexcept;
  NMMgr &operator=(NMMgr &&other) noexcept;

  // A new buffer of n elements, capacity n. Any previous buffer is freed (the contents are not
  // kept). Returns the buffer.
  void *Alloc(uint64_t n, size_t s);
  // Makes the capacity exceed index i, keeping the contents.
  void Reserve(uint64_t i, size_t s);
  // Grows by n elements, by the present capacity when n = 0 (an empty buffer gets n, or 16);
  // false, changing nothing, when the byte size cannot be represented.
  bool Grow(uint64_t n, size_t s);
  // Grow, then every new element becomes a copy of the s-byte value; false when growing failed.
  bool GrowFill(uint64_t n, size_t s, const void *value);
  // Elements from index i to the end of the capacity become copies of the s-byte value.
  void FillFrom(uint64_t i, size_t s, const void *value);
  // Index of the first of the first n elements (at most the capacity) that equals the value,
  // -1 when none.
  int64_t Find(size_t s, const void *value, uint64_t n) const;
  // Copies n elements from source; when the capacity is below n the buffer is replaced by one of
  // n elements first (old contents not kept). A null source or n = 0 changes nothing. The source
  // may lie in this buffer.
  void Assign(const void *source, uint64_t n, size_t s);

  uint64_t Capacity() const { return capacity; }
  void *Buffer() const { return buffer; }

private:
  void Replace(uint64_t n, size_t s, bool keep);

  uint64_t capacity = 0;
  void *buffer = nullptr;
};

template <class T> class NewMem : public NMMgr {
  static_assert(std::is_trivially_copyable_v<T>, "NewMem moves its elements as raw bytes");
  static_assert(alignof(T) <= alignof(std::max_align_t), "NewMem buffers have malloc alignment");

public:
  using NMMgr::Alloc;
  using NMMgr::Assign;
  using NMMgr::FillFrom;
  using NMMgr::Find;
  using NMMgr::Grow;
  using NMMgr::GrowFill;
  using NMMgr::Reserve;

  T *Alloc(uint64_t n) { return static_cast<T *>(NMMgr::Alloc(n, sizeof(T))); }
  void Reserve(uint64_t i) { NMMgr::Reserve(i, sizeof(T)); }
  bool Grow(uint64_t n = 0) { return NMMgr::Grow(n, sizeof(T)); }
  bool GrowFill(uint64_t n, const T &value) { return NMMgr::GrowFill(n, sizeof(T), &value); }
  void FillFrom(uint64_t i, const T &value) { NMMgr::FillFrom(i, sizeof(T), &value); }
  int64_t Find(const T &value, uint64_t n) const { return NMMgr::Find(sizeof(T), &value, n); }
  void Assign(const T *source, uint64_t n) { NMMgr::Assign(source, n, sizeof(T)); }

  T *Data() const { return static_cast<T *>(Buffer()); }
  T &operator[](uint64_t i) const { return Data()[i]; }
};

template <class T> class NewList : public NewMem<T> {
public:
  NewList() = default;
  NewList(NewList &&other) noexcept
      : NewMem<T>(static_cast<NewMem<T> &&>(other)), count(other.count) {
    other.count = 0;
  }
  NewList &operator=(NewList &&other) noexcept {
    NewMem<T>::operator=(static_cast<NewMem<T> &&>(other));
    count = other.count;
    other.count = 0;
    return *this;
  }

  uint64_t count = 0; // elements in use
};
