#pragma once
// Stable integer handles for objects: the low 16 bits index a slot, the high 16 bits carry the
// slot's generation. A handle whose object is gone, or one that was never given out, finds
// nothing, so handles kept in records or passed through scripts cannot reach a destroyed or
// foreign object. Freed slots are reused oldest first, which keeps a slot's generation from
// coming round again for a long time.

#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

template <class T> class HandleTable {
public:
  static constexpr std::uint32_t kIndexBits = 16;
  static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;

  // 0 when every slot is in use.
  std::uint32_t Acquire(T *object) {
    std::uint32_t index;
    if (!free_.empty() && (slots_.size() > kIndexMask || free_.size() > kReserve)) {
      index = free_.front();
      free_.pop_front();
    } else if (slots_.size() <= kIndexMask) {
      if (slots_.empty())
        slots_.push_back(Slot{}); // index 0 stays unused, so no handle is 0
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back(Slot{});
    } else {
      return 0;
    }
    Slot &s = slots_[index];
    s.object = object;
    return (static_cast<std::uint32_t>(s.generation) << kIndexBits) | index;
  }

  void Release(std::uint32_t handle) {
    Slot *s = SlotOf(handle);
    if (!s)
      return;
    s->object = nullptr;
    // Generation 0 is skipped so that a handle is never equal to its bare index.
    if (++s->generation == 0)
      s->generation = 1;
    free_.push_back(handle & kIndexMask);
  }

  T *Find(std::uint32_t handle) const {
    const Slot *s = const_cast<HandleTable *>(this)->SlotOf(handle);
    return s ? s->object : nullptr;
  }

  std::size_t LiveCount() const { return slots_.empty() ? 0 : slots_.size() - 1 - free_.size(); }

private:
  // Slots are reused only once this many are free, so a freed handle stays dead for a while
  // even in a program that creates and destroys windows one at a time.
  static constexpr std::size_t kReserve = 64;

  struct Slot {
    T *object = nullptr;
    std::uint16_t generation = 1;
  };

  Slot *SlotOf(std::uint32_t handle) {
    const std::uint32_t index = handle & kIndexMask;
    if (index == 0 || index >= slots_.size())
      return nullptr;
    Slot &s = slots_[index];
    if (!s.object || s.generation != (handle >> kIndexBits))
      return nullptr;
    return &s;
  }

  std::vector<Slot> slots_;
  std::deque<std::uint32_t> free_;
};

} // namespace platform
