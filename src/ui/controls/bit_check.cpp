/*
 * Keeps a run of check boxes in step with the bits of an option word: Refresh copies the word into
 * the boxes and Store copies the boxes back, while in between the boxes alone hold the user's
 * choice. Whole-run methods pair ids and bits through ForEachBox and single-box methods through
 * BoxOf; both count set mask bits upwards and must go on agreeing. The word is held as an untyped
 * pointer, so kBitCheck32Bit in options_ decides how wide it is read and written. V16Check does
 * the same for one yes/no variable.
 */
#include "ui/controls/bit_check.h"

#include "ui/dialog/hdialog.h"

using namespace platform;

BitCheck::BitCheck(Window *parent, int firstId, uint32_t mask)
    : CheckBox(parent, firstId), mask_(mask), firstId_(firstId) {}

BitCheck::BitCheck(Window *parent, int firstId, uint32_t mask, int16_t *word)
    : BitCheck(parent, firstId, mask) {
  bound_ = word;
}

BitCheck::BitCheck(Window *parent, int firstId, uint32_t mask, uint16_t *word)
    : BitCheck(parent, firstId, mask) {
  bound_ = word;
}

BitCheck::BitCheck(Window *parent, int firstId, uint32_t mask, int32_t *word)
    : BitCheck(parent, firstId, mask) {
  bound_ = word;
  // Refresh and Store choose their cast by this flag. SetOptions replaces all options, so adding
  // another one to a 32-bit run means passing GetOptions() with the new flag or-ed in.
  if (word)
    options_ |= kBitCheck32Bit;
}

BitCheck::BitCheck(Window *parent, int firstId, uint32_t mask, uint32_t *word)
    : BitCheck(parent, firstId, mask) {
  bound_ = word;
  if (word)
    options_ |= kBitCheck32Bit;
}

void BitCheck::SetupWindow() {
  CheckBox::SetupWindow();
  Refresh();
}

void BitCheck::Refresh() {
  if (!bound_)
    return;
  if (options_ & kBitCheck32Bit)
    SetBits(*static_cast<uint32_t *>(bound_));
  else // sign-extended: bit 15 also stands for bits 16 to 31
    SetBits(static_cast<uint32_t>(static_cast<int32_t>(*static_cast<int16_t *>(bound_))));
}

void BitCheck::Bind(int16_t *word) {
  bound_ = word;
  // Cleared before Refresh, which would otherwise read four bytes from a two-byte word.
  options_ &= ~kBitCheck32Bit;
  Refresh();
}

void BitCheck::Bind(uint16_t *word) { Bind(reinterpret_cast<int16_t *>(word)); }

// The run: bits 0 to 31 in ascending order, one box per mask bit, ids counting up.
template <class F> static void ForEachBox(uint32_t mask, int firstId, F &&f) {
  // The id advances for set mask bits only: mask 0x14 with first id 200 gives 200 for bit 2 and
  // 201 for bit 4.
  int id = firstId;
  for (int bit = 0; bit < 32; ++bit)
    if (mask & (1u << bit))
      f(id++, 1u << bit);
}

void BitCheck::SetBits(uint32_t bits) {
  Window *dialog = GetParent();
  if (!dialog)
    return;
  ForEachBox(mask_, firstId_, [&](int id, uint32_t bit) {
    CheckDlgButton(*dialog, id, (bits & bit) ? BST_CHECKED : BST_UNCHECKED);
  });
}

uint32_t BitCheck::GetBits() const {
  Window *dialog = GetParent();
  uint32_t bits = 0;
  if (!dialog)
    return 0;
  ForEachBox(mask_, firstId_, [&](int id, uint32_t bit) {
    if (IsDlgButtonChecked(*dialog, id) == BST_CHECKED)
      bits |= bit;
  });
  return bits;
}

void BitCheck::Store() {
  if (!bound_)
    return;
  // Holds mask bits only, so or-ing it in cannot disturb the others. With mask 0x06, word 0x0F and
  // just the box of bit 1 checked, the word becomes 0x09 | 0x02 = 0x0B.
  const uint32_t bits = GetBits();
  if (options_ & kBitCheck32Bit) {
    auto *word = static_cast<uint32_t *>(bound_);
    *word = (*word & ~mask_) | bits;
  } else { // mask bits 16 to 31 have no room in the word
    auto *word = static_cast<uint16_t *>(bound_);
    *word = static_cast<uint16_t>((*word & ~mask_ & 0xFFFFu) | (bits & 0xFFFFu));
  }
}

void BitCheck::EnableBits(uint32_t bits) {
  Window *dialog = GetParent();
  if (!dialog)
    return;
  ForEachBox(mask_, firstId_, [&](int id, uint32_t bit) {
    const bool on = (bits & bit) != 0;
    EnableDlgItem(*dialog, id, on);
    // Works one way: a box that is disabled later stays visible.
    if (on && (options_ & kBitCheckEnableShows))
      ShowDlgItem(*dialog, id, true);
  });
}

int BitCheck::BoxOf(uint32_t bits) const {
  int id = firstId_;
  for (int bit = 0; bit < 32; ++bit) {
    const uint32_t b = 1u << bit;
    if (!(mask_ & b))
      continue;
    if (bits & b)
      return id;
    // A mask bit that was passed over still uses up an id: with mask 0x0B, first id 300 and bits
    // 0x08, ids 300 and 301 are skipped and 302 is returned.
    ++id;
  }
  return 0;
}

// Out-of-range numbers give 0, for which BoxOf finds no box; the test also keeps the shift below
// the width of the type.
static uint32_t BitOf(int bit) { return bit >= 0 && bit < 32 ? 1u << bit : 0; }

void BitCheck::EnableBit(int bit, bool enable) {
  if (const int id = BoxOf(BitOf(bit)); id && GetParent())
    EnableDlgItem(*GetParent(), id, enable);
}

void BitCheck::CheckBit(int bit, uint8_t state) {
  if (const int id = BoxOf(BitOf(bit)); id && GetParent())
    CheckDlgButton(*GetParent(), id, state ? BST_CHECKED : BST_UNCHECKED);
}

bool BitCheck::IsBitChecked(int bit) const {
  const int id = BoxOf(BitOf(bit));
  return id && GetParent() && IsDlgButtonChecked(*GetParent(), id) == BST_CHECKED;
}

bool BitCheck::IsFlagChecked(uint32_t flags) const {
  const int id = BoxOf(flags);
  return id && GetParent() && IsDlgButtonChecked(*GetParent(), id) == BST_CHECKED;
}

V16Check::V16Check(Window *parent, int controlId, int16_t *bound)
    : Check16(parent, controlId), bound_(bound) {}

void V16Check::SetupWindow() {
  Check16::SetupWindow();
  if (bound_)
    SetChecked(*bound_);
}

void V16Check::Bind(int16_t *bound) {
  bound_ = bound;
  // On nullptr the check box keeps the state it shows.
  if (bound)
    SetChecked(*bound);
}

void V16Check::Store() {
  if (bound_)
    *bound_ = GetFlag();
}
