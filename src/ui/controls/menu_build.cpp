/*
 * Puts command items, popups and separators into menus at run time and takes them out again.
 * MenuAdder::Insert records the menu, the last id, the item count and whether a separator went in,
 * and Remove relies on that record to find the run beside the anchor; OnEnable calls Remove first,
 * then Insert. SubMenuSlot keeps a similar record, the menu and the number of positions, for one
 * popup placed by InsertSubMenu. AppendTextMenu appends without keeping a record, and MenuHolder
 * owns a menu that it loads on demand.
 */
#include "ui/controls/menu_build.h"

#include "diagram/label_code.h"

#include <cctype>
#include <cstdlib>
#include <vector>

using platform::Menu;
using platform::MF_BYCOMMAND;
using platform::MF_BYPOSITION;
using platform::MF_SEPARATOR;

MenuAdder::MenuAdder(int anchorId, int firstId) { Reset(anchorId, firstId); }

void MenuAdder::Reset(int anchorId, int firstId) {
  anchorId_ = anchorId;
  firstId_ = firstId;
  // An id below the first makes the id loop in Remove empty until Insert has given out ids.
  lastId_ = firstId - 1;
  separator_ = 0;
  caption_.reset();
  extra_ = {};
  menu_ = nullptr;
  countAtInsert_ = 0;
}

// Call this while no run is in the menu: Remove goes by caption_ and separator_, which are
// overwritten here.
void MenuAdder::Init(const char *submenuCaption, const char *extraText, int separatorMode) {
  extra_ = {};
  if (extraText)
    extra_[0] = extraText;
  caption_.reset();
  if (submenuCaption)
    caption_ = submenuCaption;
  // Mode 0 becomes -1 (none) and mode 1 becomes 0 (wanted); Insert tests for >= 0.
  separator_ = static_cast<signed char>(separatorMode - 1);
}

int MenuAdder::AddExtraText(const char *text) {
  for (std::size_t k = 0; k < extra_.size(); ++k)
    if (!extra_[k]) {
      // A null text leaves the slot free, yet its index is still returned.
      if (text)
        extra_[k] = text;
      return static_cast<int>(k);
    }
  return -1;
}

void MenuAdder::OnEnable(platform::CommandEnabler &enabler) {
  if (Menu *menu = enabler.GetMenu()) {
    Remove(*menu);
    Insert(*menu);
  }
}

void MenuAdder::Insert(Menu &menu) {
  if (anchorId_ == 0)
    return;
  const int anchorPos = menu.FindPosition(std::abs(anchorId_));
  if (anchorPos < 0)
    return;
  // Inserting at the anchor's own position pushes the anchor down, so the run ends up before it.
  const int place = anchorId_ > 0 ? anchorPos : anchorPos + 1;
  const int n = ItemCount();
  if (n <= 0)
    return;
  std::unique_ptr<Menu> popup = caption_ ? std::make_unique<Menu>() : nullptr;
  int inserted = 0;
  std::string text;
  // The last three rounds are the extra texts. Ids follow j and not the number inserted, so
  // IndexOf stays right when an item is skipped: with first id 100, three items and item 1
  // skipped, the ids are 100 and 102, and extra text 0 gets 103.
  for (int j = 0; j < n + 3; ++j) {
    if (j < n) {
      text.clear();
      if (!ItemText(j, text))
        continue;
    } else {
      const auto &extra = extra_[static_cast<std::size_t>(j - n)];
      // Extra texts alone make no run directly in the menu; in a popup they may stand alone.
      if ((inserted == 0 && !caption_) || !extra)
        continue;
      text = *extra;
    }
    const int id = firstId_ + j;
    lastId_ = id;
    if (popup)
      popup->AppendItem(0, id, text);
    else
      menu.InsertItem(place + inserted, MF_BYPOSITION, id, text);
    ++inserted;
  }
  if (inserted == 0)
    return;
  menu_ = &menu;
  countAtInsert_ = n;
  int runLength = inserted;
  if (popup) {
    menu.InsertPopup(place, std::move(popup), *caption_);
    runLength = 1;
  }
  // With the anchor at 4 and two items, a run before it takes 4 and 5, the separator goes to 6 and
  // the anchor moves to 7. For a run after the anchor the items are at 5 and 6, and the separator
  // inserted at 5 moves them to 6 and 7.
  if (separator_ >= 0) {
    separator_ = 1;
    // Between the run and the anchor.
    menu.InsertItem(anchorId_ > 0 ? place + runLength : place, MF_BYPOSITION | MF_SEPARATOR, 0, "");
  }
}

bool MenuAdder::ContainsItems(const Menu &menu) const {
  if (menu.FindPosition(firstId_) >= 0)
    return true;
  // Extra ids were counted from the number of items at the last Insert; ItemCount may give another
  // number by now.
  for (std::size_t k = 0; k < extra_.size(); ++k)
    if (extra_[k] && menu.FindPosition(firstId_ + countAtInsert_ + static_cast<int>(k)) >= 0)
      return true;
  return false;
}

void MenuAdder::Remove(Menu &menu) {
  if (&menu != menu_)
    return;
  const int anchorPos = menu.FindPosition(std::abs(anchorId_));
  if (anchorPos < 0)
    return;
  // The step leads from the anchor towards the run, so the separator, if there is one, is met
  // first.
  const int step = anchorId_ > 0 ? -1 : 1;
  int neighbour = anchorPos + step;
  // The state 0xFFFFFFFF stands for a position without an item. It has the separator bit set as
  // well, hence the second test.
  const bool separatorThere = separator_ == 1 &&
                              (menu.GetState(neighbour, MF_BYPOSITION) & MF_SEPARATOR) &&
                              menu.GetState(neighbour, MF_BYPOSITION) != 0xFFFFFFFFu;
  const Menu *run = &menu;
  if (caption_)
    run = menu.GetSubMenu(separatorThere ? neighbour + step : neighbour);
  const bool present = run && ContainsItems(*run);
  if (present && separatorThere) {
    menu.RemoveItem(neighbour, MF_BYPOSITION);
    // Removing a separator above the anchor moves the anchor up by one, so its position is looked
    // up again.
    neighbour = menu.FindPosition(std::abs(anchorId_)) + step;
  }
  if (caption_) {
    if (menu.GetSubMenu(neighbour))
      menu.RemoveItem(neighbour, MF_BYPOSITION);
  } else {
    // Ids of skipped items are simply not found. Positions shift with each removal, so each one is
    // searched afresh.
    for (int id = firstId_; id <= lastId_; ++id)
      while (menu.FindPosition(id) >= 0)
        menu.RemoveItem(menu.FindPosition(id), MF_BYPOSITION);
  }
  // Back to wanted, so that a separator is looked for again only after Insert has added one.
  if (separator_ == 1)
    separator_ = 0;
}

// The items go to the end of the menu without extra texts, popup or separator. Nothing is recorded
// for Remove, but the ids still suit IndexOf.
void MenuAdder::AppendAll(Menu &menu) {
  const int n = ItemCount();
  std::string text;
  for (int i = 0; i < n; ++i) {
    text.clear();
    if (ItemText(i, text))
      menu.AppendItem(0, firstId_ + i, text);
  }
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return IsBlank(c) || c == '\n' || c == '\r'; }
bool IsPunct(const std::string &item, std::size_t begin, std::size_t end) {
  // The cast is needed because std::ispunct is undefined for negative char values, which UTF-8
  // bytes can be.
  return end == begin + 1 && std::ispunct(static_cast<unsigned char>(item[begin]));
}
std::size_t Utf8Length(char lead) {
  const auto c = static_cast<unsigned char>(lead);
  return c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
}

} // namespace

int AppendTextMenu(Menu &menu, const char *text, int commandId) {
  if (!text)
    return 0;
  const char *p = text;
  while (*p && IsSpace(*p))
    ++p;
  int count = 0;
  constexpr int kLimit = 40;
  while (*p && count < 10) {
    // Source pointers are kept because offsets in item do not match the text once codes are left
    // out or "\\" has become one character.
    std::string item;
    // Per counted character: where it starts in the source, and its byte range in the item.
    std::vector<const char *> source;
    std::vector<std::size_t> begins;
    while (*p) {
      if (*p == '\n' || *p == '\r') {
        ++p;
        break;
      }
      if (*p == '\\') {
        // A backslash followed by n in the text ends the item just as a real line break does.
        if (p[1] == 'n') {
          p += 2;
          break;
        }
        if (p[1] == '\\') {
          source.push_back(p);
          begins.push_back(item.size());
          item += '\\';
          p += 2;
        } else if (const char *q = SkipTextCode(p + 1); q != p + 1) {
          p = q; // a formatting code: left out, not counted
          continue;
        } else {
          // A backslash that starts no known code is kept as an ordinary character.
          source.push_back(p);
          begins.push_back(item.size());
          item += *p++;
        }
      } else {
        std::size_t len = Utf8Length(*p);
        source.push_back(p);
        begins.push_back(item.size());
        // The test of *p stops at the terminator if the text ends inside a multi-byte character.
        for (; len > 0 && *p; --len)
          item += *p++;
      }
      if (static_cast<int>(begins.size()) < kLimit)
        continue;
      // The 40th character: cut at the last blank or punctuation among the last 7.
      int blank = -1, punct = -1;
      for (int i = kLimit - 1; i >= kLimit - 7; --i) {
        const std::size_t b = begins[static_cast<std::size_t>(i)];
        const std::size_t e =
            i + 1 < kLimit ? begins[static_cast<std::size_t>(i) + 1] : item.size();
        if (blank < 0 && e == b + 1 && IsBlank(item[b]))
          blank = i;
        if (punct < 0 && IsPunct(item, b, e))
          punct = i;
      }
      // A blank wins over punctuation, even one further right. With the blank at index 36 the item
      // keeps characters 0 to 35 and reading resumes at the blank, which is skipped before the
      // next item. Punctuation stays at the end of its item. With neither, or with punctuation as
      // the 40th character, all 40 stay. The search starts no lower than index 33, so a cut item
      // is never empty.
      if (blank >= 0) {
        item.resize(begins[static_cast<std::size_t>(blank)]);
        p = source[static_cast<std::size_t>(blank)];
      } else if (punct >= 0 && punct + 1 < kLimit) {
        item.resize(begins[static_cast<std::size_t>(punct) + 1]);
        p = source[static_cast<std::size_t>(punct) + 1];
      }
      break;
    }
    // Lines that held only formatting codes give no item and do not count towards the 10.
    if (!item.empty()) {
      if (count == 0)
        menu.AppendSeparator();
      menu.AppendItem(0, commandId, item);
      ++count;
    }
    while (*p && IsSpace(*p))
      ++p;
  }
  // The closing entry is counted as well, so the result is 0 or 2 to 11.
  if (count > 0) {
    menu.AppendItem(0, commandId, "... bearbeiten");
    ++count;
  }
  return count;
}

int InsertSubMenu(Menu &menu, int position, std::unique_ptr<Menu> popup, const char *caption,
                  unsigned flags) {
  int n = 1;
  // All parts go in at the same position, the last one first, since each insertion pushes the
  // earlier ones down. With both flags the order is separator, popup, separator.
  if (flags & kSubMenuSeparatorAfter) {
    menu.InsertItem(position, MF_BYPOSITION | MF_SEPARATOR, 0, "");
    ++n;
  }
  menu.InsertPopup(position, std::move(popup), caption ? caption : "");
  if (flags & kSubMenuSeparatorBefore) {
    menu.InsertItem(position, MF_BYPOSITION | MF_SEPARATOR, 0, "");
    ++n;
  }
  return n;
}

void SubMenuSlot::Insert(Menu &menu, int position, std::unique_ptr<Menu> popup, const char *caption,
                         unsigned flags) {
  menu_ = &menu;
  // With a negative position the popup is not inserted and is destroyed with the parameter.
  count_ = position >= 0 ? InsertSubMenu(menu, position, std::move(popup), caption, flags) : 0;
}

// The place: with 0x80 where is a position (-1: the item count minus the recorded count);
// otherwise where is the id of a neighbouring item, searched from the end: with 0x100 the place
// is its position + (flags & 0xF) + 1, else its position - (flags & 0xF) - the recorded count.
// The recorded count is added back to the result where the place was measured from the end of
// the slot, unless the popup was found and removed.
int SubMenuSlot::Remove(Menu &menu, int where, unsigned flags) {
  int place = 0;
  int addend = 0;
  if (flags & kSubMenuByPosition) {
    if (where == -1) {
      // In a menu of 8 items with 3 recorded, the place is 5. The result is 5 after a removal, but
      // 8, the end of the menu, if the popup is not found.
      place = menu.GetItemCount() - count_;
      addend = count_;
    } else {
      place = where;
    }
  } else {
    const int pos = menu.FindPosition(where);
    if (pos < 0)
      return -1;
    if (flags & kSubMenuAfterItem) {
      place = pos + static_cast<int>(flags & 0xF) + 1;
    } else {
      // The low four bits count the items between the slot and the neighbour: neighbour at 9, one
      // item between and 3 recorded give place 5.
      place = pos - static_cast<int>(flags & 0xF) - count_;
      addend = count_;
    }
  }
  if (count_ == 0 || menu_ != &menu)
    return place + addend;
  const int popupPos = place + ((flags & kSubMenuSeparatorBefore) ? 1 : 0);
  // The record is dropped before the popup is checked, so a popup that has gone is not searched
  // for again.
  count_ = 0;
  menu_ = nullptr;
  if (place < 0 || !menu.GetSubMenu(popupPos))
    return place + addend;
  auto isSeparator = [&](int pos) {
    const unsigned s = menu.GetState(pos, MF_BYPOSITION);
    return s != 0xFFFFFFFFu && (s & MF_SEPARATOR);
  };
  // Removal runs from the bottom up so that the positions computed above stay valid. Each
  // neighbour is tested first, so that an ordinary item is not removed in place of a separator.
  if ((flags & kSubMenuSeparatorAfter) && isSeparator(popupPos + 1))
    menu.RemoveItem(popupPos + 1, MF_BYPOSITION);
  menu.RemoveItem(popupPos, MF_BYPOSITION);
  if ((flags & kSubMenuSeparatorBefore) && isSeparator(place))
    menu.RemoveItem(place, MF_BYPOSITION);
  return place;
}

Menu *MenuHolder::Load(const platform::ResourceModule &module, const platform::ResourceId &name) {
  // Once a menu is loaded, later calls return it whatever module and name they pass. The holder
  // keeps ownership.
  if (!menu_)
    menu_ = Menu::Load(name, module);
  return menu_.get();
}
