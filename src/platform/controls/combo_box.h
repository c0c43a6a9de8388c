#pragma once
// Combo box: simple (CBS_SIMPLE), drop-down with an edit field (CBS_DROPDOWN) or drop-down list
// (CBS_DROPDOWNLIST), items with item data, a text limit. Notifications: CBN_SELCHANGE and
// CBN_SELENDOK when the user picks an item, CBN_EDITCHANGE when the user types, CBN_DROPDOWN /
// CBN_CLOSEUP, CBN_SETFOCUS / CBN_KILLFOCUS. Changes made by the program notify nothing.

#include "platform/controls/control.h"

#include <string>
#include <vector>

namespace platform {

class ComboBox : public Control {
public:
  ComboBox(Window *parent, int id);
  ComboBox(Window *parent, int id, const Rect &rect, std::uint32_t style);

  unsigned GetType() const { return GetStyle() & CBS_TYPEMASK; }
  int AddString(std::string_view text, std::uintptr_t data = 0);
  int InsertString(std::string_view text, int index, std::uintptr_t data = 0);
  int DeleteString(int index);
  void ClearList();
  int GetCount() const;
  std::string GetString(int index) const;
  bool SetItemData(int index, std::uintptr_t data);
  std::uintptr_t GetItemData(int index) const;
  int FindString(int start, std::string_view prefix, bool exact = false) const;
  int GetSelIndex() const;
  int SetSelIndex(int index); // -1 clears the selection and the edit field
  // Characters the edit field takes; 0 = the largest.
  void LimitText(int chars);
  int GetLimitText() const { return limit_; }
  void SetEditSel(int start, int end);
  bool GetDroppedState() const;
  // The open list on the screen; empty while the list is closed.
  Rect GetDroppedRect() const;
  void ShowDropDown(bool show);
  // The first item the open list shows; 0 while the list is closed (it has no scrolled rows).
  int GetTopIndex() const;
  void SetTopIndex(int index);
  // As if the user picked item index from the list: selection, CBN_SELCHANGE, CBN_SELENDOK.
  void PickItem(int index);

  std::optional<LResult> Respond(const Message &m) override;

protected:
  std::unique_ptr<WindowPeer> MakePeer() override;
  int SetFocusCode() const override { return CBN_SETFOCUS; }
  int KillFocusCode() const override { return CBN_KILLFOCUS; }

private:
  friend class ComboBoxPeer;
  struct Item {
    std::string text;
    std::uintptr_t data = 0;
  };
  std::vector<Item> pending_;
  int limit_ = 0;
  bool dropped_ = false;
};

} // namespace platform
