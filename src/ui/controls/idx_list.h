#pragma once
// List and combo boxes that keep, for every position, the caller's own index value (the number
// of a data set, a curve, a window ...), select by that value and report the selection as
// values, so that lists may skip objects and be refilled while their dialog is open.
//
// IdxSel holds the bookkeeping and the fill algorithm; the list or combo box supplies six of its
// virtual operations and a subclass (a "generator") the first:
//
//   class CurveCombo : public IdxComboBox {
//     int GenerateItem(int index) override {   // called with 0, 1, 2, ...
//       if (index >= count) return -1;         // no more
//       if (!Shown(index)) return 0;           // this value has no item
//       InsertString(NameOf(index), -1);       // append the item
//       return 1;
//     }
//   };
//   combo.Fill(0, key);  // in the dialog's SetupWindow, after the base's
//
// The slot order of the virtual operations (GenerateItem, GetCount, SetSelIndex, GetSelIndex,
// ClearList, InsertString, DeleteString) is the contract with the generators elsewhere in the
// program; keep it.

#include "base/text/nm_mgr.h"
#include "platform/controls/combo_box.h"
#include "platform/controls/list_box.h"

#include <cstdint>
#include <string_view>

// The index value of every list position; -1 marks a free slot. The free slots always follow
// the used ones.
class SelList : public NewMem<int32_t> {
public:
  // Before the first fill the index value to select first (the initial key), afterwards the
  // remembered list position.
  int32_t position = -1;
  bool growable = true;

  // The value at a position; -1 outside the array.
  int32_t ValueAt(int64_t position) const;
  // Makes slot n exist: without an array a growable one of 10 slots is made; a growable array
  // grows by n + 1 slots, but by at most 100 at a time (new slots free). False when n does not
  // fit a fixed array.
  bool EnsureSlot(int64_t n);
  // The array replaced by one of n free slots (the old values dropped).
  void MakeSlots(uint64_t n);
};

class IdxSel : public SelList {
public:
  // capacitySpec > 0: a fixed array of that many slots; < 0: growable, starting with
  // -capacitySpec slots; 0: growable, 10 slots made on first use.
  IdxSel(int capacitySpec, int initialKey);

  // Slot 0: appends the item for index value index (InsertString(text, -1)) and answers a
  // positive number; 0 when that value has no item; negative when there are no more (or the
  // item could not be added). The base has no items.
  virtual int GenerateItem(int index);
  // Slots 1-6: the list or combo box.
  virtual int GetCount() const = 0;
  virtual int SetSelIndex(int position) = 0;
  virtual int GetSelIndex() const = 0;
  virtual void ClearList() = 0;
  virtual int InsertString(std::string_view text, int position) = 0; // -1 appends
  virtual int DeleteString(int position) = 0;
  virtual ~IdxSel() = default;

  // (Re)fills the list from GenerateItem with the values 0, 1, 2, ...; capacitySpec as in the
  // constructor (0 keeps the array). Selects the item whose value is key, else the first with a
  // larger value, else the last item. Key -1 keeps the value chosen now (the list's selection,
  // else the remembered position), before the first fill the initial key. The item count.
  int Fill(int capacitySpec, int key);
  // Adds one item in the first free slot (growing a growable array); false when it is full or
  // the list refused the item.
  bool AddItem(std::string_view text, int value);
  // The index value of the selected item; -1 when nothing is selected or it has no slot.
  int GetValue() const;
  // Selects and remembers the item with this value; its position, -1 when there is none (the
  // selection stays).
  int SelectValue(int key);
  void RememberSel() { position = GetSelIndex(); }
  void Reselect() { SetSelIndex(position); }

  bool IsFilled() const { return filled; }

protected:
  // The list has been filled since its window was set up.
  bool filled = false;
};

// Index values for multiple results, with a flags word that belongs to its user.
class IndexList : public NewList<int32_t> {
public:
  uint32_t flags = 0;

  // Empty, with room for n values.
  void Reset(uint64_t n);
  // Appends a value (growing as needed).
  void Add(int32_t value);
  // Value i; 0 outside the count.
  int32_t At(int64_t i) const;
  void Sort(bool descending);
};

// An index combo box on a template control.
class IdxComboBox : public platform::ComboBox, public IdxSel {
public:
  // No value array yet, initial key -1, growable.
  IdxComboBox(platform::Window *parent, int controlId);
  IdxComboBox(platform::Window *parent, int controlId, int initialKey, int capacitySpec);

  int GetCount() const override { return ComboBox::GetCount(); }
  int SetSelIndex(int position) override { return ComboBox::SetSelIndex(position); }
  int GetSelIndex() const override { return ComboBox::GetSelIndex(); }
  void ClearList() override { ComboBox::ClearList(); }
  int InsertString(std::string_view text, int position) override {
    return ComboBox::InsertString(text, position);
  }
  int DeleteString(int position) override { return ComboBox::DeleteString(position); }

protected:
  // The platform's set-up, then the list counts as not filled.
  void SetupWindow() override;
};

// A list box whose selection operations also serve lists with multiple or extended selection.
class HListBox : public platform::ListBox {
public:
  using platform::ListBox::ListBox;
  // In a list with LBS_MULTIPLESEL or LBS_EXTENDEDSEL the item is added to the selection (the
  // whole position, never cut to 16 bits; a negative one adds nothing); otherwise it becomes the
  // single selection (-1 clears it).
  int SetSelIndex(int position);
};

// An index list box on a template control.
class IdxListBox : public HListBox, public IdxSel {
public:
  IdxListBox(platform::Window *parent, int controlId);
  IdxListBox(platform::Window *parent, int controlId, int initialKey, int capacitySpec);

  int GetCount() const override { return HListBox::GetCount(); }
  int SetSelIndex(int position) override { return HListBox::SetSelIndex(position); }
  // -1 for lists with multiple or extended selection.
  int GetSelIndex() const override { return HListBox::GetSelIndex(); }
  void ClearList() override { HListBox::ClearList(); }
  int InsertString(std::string_view text, int position) override {
    return HListBox::InsertString(text, position);
  }
  int DeleteString(int position) override { return HListBox::DeleteString(position); }

  // values := the index values of the selected items in list order (-1 for a position without
  // slot); the count.
  int GetSelValues(IndexList &values) const;

protected:
  void SetupWindow() override;
};
