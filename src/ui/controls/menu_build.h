#pragma once
// Menus built at run time: a run of command items placed next to an anchor item each time a
// menu opens (MenuAdder), a text turned into menu items (AppendTextMenu), popup items with
// separators (InsertSubMenu, SubMenuSlot) and a menu kept for the program's lifetime
// (MenuHolder).

#include "platform/command_enabler.h"
#include "platform/menu.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

// Inserts the items a subclass produces next to the anchor item of a menu and removes them
// again. A positive anchor id puts the run before the anchor, a negative one after it. Item n
// gets the id first + n, extra text k the id first + count + k. The owner calls OnEnable from
// the enabler of the anchor command, so the run is rebuilt whenever the menu opens.
class MenuAdder {
public:
  MenuAdder(int anchorId, int firstId);
  virtual ~MenuAdder() = default;

  void Reset(int anchorId, int firstId);
  // Extra texts cleared and the first set to extraText; separatorMode 0: no separator,
  // 1: a separator between the run and the anchor.
  void Init(const char *submenuCaption, const char *extraText, int separatorMode);
  // Fills the first free of the three extra slots; its index, or -1 when all are taken.
  int AddExtraText(const char *text);
  int IndexOf(int commandId) const { return commandId - firstId_; }
  int FirstId() const { return firstId_; }

  // For the enabler of a menu item: Remove, then Insert on that item's menu.
  void OnEnable(platform::CommandEnabler &enabler);
  void Insert(platform::Menu &menu);
  void Remove(platform::Menu &menu);
  bool ContainsItems(const platform::Menu &menu) const;
  void AppendAll(platform::Menu &menu);

protected:
  // The text of item n; false skips the item.
  virtual bool ItemText(int n, std::string &text) = 0;
  virtual int ItemCount() = 0;

private:
  int anchorId_ = 0;
  int lastId_ = 0;
  signed char separator_ = 0; // -1 none, 0 wanted, 1 inserted
  std::optional<std::string> caption_;
  std::array<std::optional<std::string>, 3> extra_;
  const platform::Menu *menu_ = nullptr; // where the run was inserted last
  int firstId_ = 0;
  int countAtInsert_ = 0;
};

// Appends text as menu items of at most 40 characters with one command id: a separator first,
// then the items (lines, cut at blanks or punctuation, diagram label codes left out), at most
// 10, then "... bearbeiten". Returns the number of items appended (without the separator).
int AppendTextMenu(platform::Menu &menu, const char *text, int commandId);

// Popup item flags of InsertSubMenu and SubMenuSlot.
inline constexpr unsigned kSubMenuSeparatorBefore = 0x20;
inline constexpr unsigned kSubMenuSeparatorAfter = 0x40;
inline constexpr unsigned kSubMenuByPosition = 0x80;
inline constexpr unsigned kSubMenuAfterItem = 0x100;

// Inserts popup at position with a separator before (0x20) and/or after it (0x40); returns the
// number of positions inserted (1 to 3).
int InsertSubMenu(platform::Menu &menu, int position, std::unique_ptr<platform::Menu> popup,
                  const char *caption, unsigned flags);

// A popup inserted with its separators, to be removed again later.
class SubMenuSlot {
public:
  // Records the count and the menu (count 0 for a negative position).
  void Insert(platform::Menu &menu, int position, std::unique_ptr<platform::Menu> popup,
              const char *caption, unsigned flags);
  // Finds the recorded popup (by position with 0x80, else next to the item with the command id
  // where) and removes it with its separators; returns the place (see the .cpp).
  int Remove(platform::Menu &menu, int where, unsigned flags);
  int Count() const { return count_; }

private:
  int count_ = 0;
  const platform::Menu *menu_ = nullptr;
};

// One menu loaded from the resources on first use and kept until the holder goes.
class MenuHolder {
public:
  platform::Menu *Load(const platform::ResourceModule &module, const platform::ResourceId &name);

private:
  std::unique_ptr<platform::Menu> menu_;
};
