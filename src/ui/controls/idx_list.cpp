/*
 * Keeps an array of index values parallel to the items of a list or combo box, so that selections
 * can be read and set by value instead of by position. Fill asks GenerateItem for rising values,
 * stores each accepted one in the slot of its item and then selects by key; AddItem, GetValue and
 * SelectValue work on the same array. SetupWindow clears filled, so the next Fill neither reads a
 * selection nor clears the list.
 */
#include "ui/controls/idx_list.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace {
constexpr uint64_t kFirstSlots = 10;
constexpr uint64_t kMaxGrowth = 100;
} // namespace

int32_t SelList::ValueAt(int64_t at) const {
  if (at < 0 || static_cast<uint64_t>(at) >= Capacity())
    return -1;
  return (*this)[static_cast<uint64_t>(at)];
}

void SelList::MakeSlots(uint64_t n) {
  Alloc(n);
  FillFrom(0, -1);
}

bool SelList::EnsureSlot(int64_t n) {
  if (n < 0)
    return false;
  if (!Data()) {
    growable = true;
    MakeSlots(kFirstSlots);
  }
  const uint64_t slot = static_cast<uint64_t>(n);
  if (slot < Capacity())
    return true;
  if (!growable)
    return false;
  // Large lists grow in steps of at most 100 slots.
  if (!GrowFill(std::min(slot + 1, kMaxGrowth), -1))
    return false;
  // One step may not reach a far slot: with 10 slots, asking for slot 500 adds only 100 and the
  // answer is false. Fill and AddItem ask at most for the slot just past the end, which fits: slot
  // 10 of 10 adds 11 slots and makes 21.
  return slot < Capacity();
}

IdxSel::IdxSel(int capacitySpec, int initialKey) {
  position = initialKey;
  growable = capacitySpec <= 0;
  // The negation is done in 64 bits because -INT_MIN does not fit an int.
  if (capacitySpec != 0)
    MakeSlots(capacitySpec > 0 ? static_cast<uint64_t>(capacitySpec)
                               : static_cast<uint64_t>(-static_cast<int64_t>(capacitySpec)));
}

int IdxSel::GenerateItem(int) { return -1; }

int IdxSel::Fill(int capacitySpec, int key) {
  // The key must be read before the array is replaced and the list cleared below; both would lose
  // the chosen value.
  if (key == -1 && filled) {
    // The value chosen now: the list's selection (the user's pick), else the remembered one.
    const int shown = GetSelIndex();
    key = ValueAt(shown >= 0 ? shown : position);
  } else if (key == -1) {
    key = position; // the initial key
  }
  if (capacitySpec != 0) {
    growable = capacitySpec < 0;
    const uint64_t n = capacitySpec > 0
                           ? static_cast<uint64_t>(capacitySpec)
                           : static_cast<uint64_t>(-static_cast<int64_t>(capacitySpec));
    // A large enough array stays with its old values; the loop below overwrites them from slot 0
    // on.
    if (n > Capacity())
      MakeSlots(n);
  }
  if (filled)
    ClearList();

  int64_t pos = 0;
  int index = -1;
  int64_t selPos = -1;
  // A full fixed array ends the loop too; later values then get no item.
  while (EnsureSlot(pos)) {
    int answer = 0;
    // A generator that never answers non-zero ends at the last index value.
    while (answer == 0 && index < INT_MAX)
      answer = GenerateItem(++index);
    if (answer <= 0) {
      // Slots from here on may still hold values of a longer earlier fill.
      FillFrom(static_cast<uint64_t>(pos), -1);
      break;
    }
    (*this)[static_cast<uint64_t>(pos)] = index;
    // Values rise, so the first one not below key is key itself or its successor. With values 0, 2
    // and 5, key 3 selects position 2 (value 5), key 9 falls through to the last item, and -1
    // takes the first.
    if (selPos < 0 && key <= index)
      selPos = pos;
    ++pos;
  }

  if (selPos < 0)
    selPos = pos - 1;
  // Without items selPos is -1: nothing is selected, and -1 is remembered.
  if (selPos >= 0)
    SetSelIndex(static_cast<int>(selPos));
  filled = true;
  position = static_cast<int32_t>(selPos);
  return static_cast<int>(pos);
}

bool IdxSel::AddItem(std::string_view text, int value) {
  // Free slots follow the used ones, so the first free slot is also the new item's list position.
  int64_t slot = Data() ? Find(-1, Capacity()) : -1;
  if (slot < 0) {
    slot = static_cast<int64_t>(Capacity());
    if (!EnsureSlot(slot))
      return false;
  }
  (*this)[static_cast<uint64_t>(slot)] = value;
  // The slot is given back when the list refuses the item, so that array and list stay in step.
  if (InsertString(text, static_cast<int>(slot)) < 0) {
    (*this)[static_cast<uint64_t>(slot)] = -1;
    return false;
  }
  return true;
}

int IdxSel::GetValue() const { return ValueAt(GetSelIndex()); }

int IdxSel::SelectValue(int key) {
  if (key == -1)
    return -1; // the mark of free slots, no value
  const int64_t used = std::min<int64_t>(static_cast<int64_t>(Capacity()), GetCount());
  for (int64_t i = 0; i < used; ++i)
    if ((*this)[static_cast<uint64_t>(i)] == key) {
      SetSelIndex(static_cast<int>(i));
      position = static_cast<int32_t>(i);
      return static_cast<int>(i);
    }
  return -1;
}

void IndexList::Reset(uint64_t n) {
  count = 0;
  // A large enough array is reused; count alone tells which values are valid.
  if (n > Capacity())
    Alloc(n);
}

void IndexList::Add(int32_t value) {
  Reserve(count);
  (*this)[count++] = value;
}

int32_t IndexList::At(int64_t i) const {
  if (i < 0 || static_cast<uint64_t>(i) >= count)
    return 0;
  return (*this)[static_cast<uint64_t>(i)];
}

void IndexList::Sort(bool descending) {
  int32_t *first = Data();
  if (!first)
    return;
  if (descending)
    std::sort(first, first + count, std::greater<int32_t>());
  else
    std::sort(first, first + count);
}

IdxComboBox::IdxComboBox(platform::Window *parent, int controlId)
    : ComboBox(parent, controlId), IdxSel(0, -1) {}

IdxComboBox::IdxComboBox(platform::Window *parent, int controlId, int initialKey, int capacitySpec)
    : ComboBox(parent, controlId), IdxSel(capacitySpec, initialKey) {}

void IdxComboBox::SetupWindow() {
  ComboBox::SetupWindow();
  filled = false;
}

int HListBox::SetSelIndex(int position) {
  if (IsMultiSel()) {
    // No position adds nothing (LB_SETSEL with -1 would select every item).
    if (position < 0)
      return static_cast<int>(platform::LB_ERR);
    return SetSel(position, true);
  }
  return ListBox::SetSelIndex(position);
}

IdxListBox::IdxListBox(platform::Window *parent, int controlId)
    : HListBox(parent, controlId), IdxSel(0, -1) {}

IdxListBox::IdxListBox(platform::Window *parent, int controlId, int initialKey, int capacitySpec)
    : HListBox(parent, controlId), IdxSel(capacitySpec, initialKey) {}

void IdxListBox::SetupWindow() {
  HListBox::SetupWindow();
  filled = false;
}

int IdxListBox::GetSelValues(IndexList &values) const {
  std::vector<int> positions;
  if (IsMultiSel()) {
    positions = GetSelIndexes();
  } else if (const int sel = HListBox::GetSelIndex(); sel >= 0) {
    positions.push_back(sel);
  }
  values.Reset(positions.size());
  for (int p : positions) {
    if (p < 0)
      break;
    values.Add(ValueAt(p));
  }
  return static_cast<int>(values.count);
}
