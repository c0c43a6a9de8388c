#pragma once
// The keys a menu shows after the tab of its items ("Strg+Shift+O", "Strg+(Shift+)B", "i"),
// checked against an accelerator table: a key shown at an item runs that item. Function keys and
// keys the window system or the application's filter handle (F1, Alt+F4) are not the table's.

#include "platform/accelerator.h"
#include "platform/menu.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace uitest {

using platform::FALT;
using platform::FCONTROL;
using platform::FSHIFT;
using platform::FVIRTKEY;

struct ShownKey {
  unsigned flags; // FVIRTKEY with FCONTROL, FSHIFT, FALT; 0 for a plain character
  int key;
  int command;
  std::string text;
};

// The keys one item's text shows, none for a key the parser does not know.
inline std::vector<ShownKey> KeysOfItem(const std::string &text, int command) {
  const auto tab = text.find('\t');
  if (tab == std::string::npos)
    return {};
  std::string shown = text.substr(tab + 1);
  while (!shown.empty() && shown.back() == ' ')
    shown.pop_back();
  // "Strg+(Shift+) J": with and without Shift.
  std::vector<std::string> variants{shown};
  if (const auto p = shown.find("(Shift+)"); p != std::string::npos) {
    std::string rest = shown.substr(p + 8);
    while (!rest.empty() && rest.front() == ' ')
      rest.erase(rest.begin());
    variants = {shown.substr(0, p) + rest, shown.substr(0, p) + "Shift+" + rest};
  }
  std::vector<ShownKey> keys;
  for (const std::string &v : variants) {
    unsigned flags = 0;
    std::string rest = v;
    const std::pair<const char *, unsigned> modifiers[] = {
        {"Strg+", FCONTROL}, {"Shift+", FSHIFT}, {"Alt+", FALT}};
    for (bool found = true; found;) {
      found = false;
      for (const auto &[name, flag] : modifiers)
        if (rest.rfind(name, 0) == 0) {
          flags |= flag;
          rest.erase(0, std::string(name).size());
          found = true;
        }
    }
    if (rest.size() != 1 || !std::isalnum(static_cast<unsigned char>(rest[0])))
      continue;
    if (flags == 0)
      keys.push_back({0, rest[0], command, text});
    else
      keys.push_back(
          {FVIRTKEY | flags, std::toupper(static_cast<unsigned char>(rest[0])), command, text});
  }
  return keys;
}

inline void CollectShownKeys(const platform::Menu &menu, std::vector<ShownKey> &out) {
  for (const platform::Menu::Item &item : menu.Items()) {
    if (item.popup)
      CollectShownKeys(*item.popup, out);
    else if (item.id > 0)
      for (const ShownKey &k : KeysOfItem(item.text, item.id))
        out.push_back(k);
  }
}

// Every key the menus show runs its item through table. A key that two items show must run one
// of them; those keys are returned for the caller to name.
inline std::set<std::string> ExpectShownKeysRun(const std::vector<const platform::Menu *> &menus,
                                                const platform::AcceleratorTable &table) {
  std::vector<ShownKey> shown;
  for (const platform::Menu *m : menus)
    CollectShownKeys(*m, shown);
  EXPECT_FALSE(shown.empty());
  std::map<std::pair<unsigned, int>, std::set<int>> itemsOfKey;
  for (const ShownKey &k : shown)
    itemsOfKey[{k.flags, k.key}].insert(k.command);
  std::set<std::string> shared;
  for (const ShownKey &k : shown) {
    int command = 0;
    for (const platform::AcceleratorSpec &e : table.Entries())
      if (e.flags == k.flags && e.key == k.key) {
        command = e.command;
        break;
      }
    const std::set<int> &items = itemsOfKey[{k.flags, k.key}];
    if (items.size() > 1) {
      EXPECT_TRUE(items.count(command)) << "\"" << k.text << "\" runs " << command;
      shared.insert(k.text.substr(k.text.find('\t') + 1));
    } else {
      EXPECT_EQ(command, k.command) << "\"" << k.text << "\"";
    }
  }
  return shared;
}

} // namespace uitest
