#pragma once
// A run of check boxes that shows flag bits of a 16- or 32-bit option word: box k (counted from
// 0, control id firstId + k) shows the k-th lowest set bit of the mask. Mask 0x0B with first id
// 300 gives box 300 for bit 0, 301 for bit 1 and 302 for bit 3. The object sits on the first box;
// the others are the parent dialog's controls with the following ids. Bound words change only in
// Store, so a cancelled dialog leaves them as they were.
//
// V16Check: one check box bound to a 16-bit yes/no variable (1 or 0 after Store).

#include "ui/controls/menu_button.h"

#include <cstdint>

inline constexpr uint32_t kBitCheck32Bit = 1;       // the bound word is 32 bits wide
inline constexpr uint32_t kBitCheckEnableShows = 2; // enabling a box also shows it

class BitCheck : public platform::CheckBox {
public:
  // Unbound, 16-bit.
  BitCheck(platform::Window *parent, int firstId, uint32_t mask);
  // Bound to a 16-bit word (none for nullptr).
  BitCheck(platform::Window *parent, int firstId, uint32_t mask, int16_t *word);
  BitCheck(platform::Window *parent, int firstId, uint32_t mask, uint16_t *word);
  // Bound to a 32-bit word with kBitCheck32Bit; nullptr leaves the run unbound and 16-bit.
  BitCheck(platform::Window *parent, int firstId, uint32_t mask, int32_t *word);
  BitCheck(platform::Window *parent, int firstId, uint32_t mask, uint32_t *word);

  uint32_t GetOptions() const { return options_; }
  // kBitCheckEnableShows is set by the creating dialog after construction.
  void SetOptions(uint32_t options) { options_ = options; }
  uint32_t GetMask() const { return mask_; }
  int GetFirstId() const { return firstId_; }

  // When bound: SetBits with the bound word (a 16-bit word sign-extended).
  void Refresh();
  // Binds a 16-bit word (clearing kBitCheck32Bit) and shows its bits; nullptr only unbinds.
  void Bind(int16_t *word);
  void Bind(uint16_t *word);
  // Every box checked when its bit is set in bits, else unchecked.
  void SetBits(uint32_t bits);
  // The bits of the checked boxes (an indeterminate box counts as unchecked).
  uint32_t GetBits() const;
  // When bound: the mask bits of the word take the boxes' states, the other bits stay.
  void Store();
  // Every box enabled when its bit is set in bits, else disabled; with kBitCheckEnableShows an
  // enabled box is also shown.
  void EnableBits(uint32_t bits);
  // The box of bit (0-31); a bit outside the mask has no box: nothing changes, queries answer
  // false.
  void EnableBit(int bit, bool enable);
  void CheckBit(int bit, uint8_t state);
  bool IsBitChecked(int bit) const;
  // The box of the lowest mask bit that is also set in flags.
  bool IsFlagChecked(uint32_t flags) const;

protected:
  // The platform's set-up, then Refresh.
  void SetupWindow() override;

private:
  // The control id of the box of the lowest mask bit in bits; 0 when there is none.
  int BoxOf(uint32_t bits) const;

  void *bound_ = nullptr;
  uint32_t options_ = 0;
  uint32_t mask_;
  int firstId_;
};

class V16Check : public Check16 {
public:
  V16Check(platform::Window *parent, int controlId, int16_t *bound = nullptr);

  // Binds and at once shows the variable (checked when not 0).
  void Bind(int16_t *bound);
  // When bound: 1 when checked, else 0.
  void Store();

protected:
  void SetupWindow() override;

private:
  int16_t *bound_;
};
