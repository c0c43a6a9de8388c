// The parsed settings: keys and values found, made and erased within the limits, and a change
// made on the tree and on its text together.
#include "platform/settings_tree.h"

#include <algorithm>

namespace platform {

namespace {

using Parts = SettingsParts;
using Change = SettingsChange;
using Tree = SettingsStore::Tree;
using Node = SettingsStore::Node;
using Value = SettingsStore::Value;

std::string Fold(std::string_view s) { return FoldSettingsName(s); }

std::size_t CountValuesAndKeys(const Node &node, std::size_t &values) {
  std::size_t keys = 0;
  values += node.values.size();
  for (const auto &[folded, child] : node.keys)
    keys += 1 + CountValuesAndKeys(*child, values);
  return keys;
}

} // namespace

SettingsStore::Node *FindSettingsNode(SettingsStore::Tree &tree, const SettingsParts &parts) {
  Node *node = &tree.root;
  for (std::string_view part : parts) {
    auto it = node->keys.find(Fold(part));
    if (it == node->keys.end())
      return nullptr;
    node = it->second.get();
  }
  return node;
}

// Whether the keys missing of the path may be made within the key limit.
bool RoomForSettingsKeys(const SettingsStore::Tree &tree, const SettingsParts &parts) {
  std::size_t present = 0;
  for (const Node *node = &tree.root; present < parts.size(); ++present) {
    auto it = node->keys.find(Fold(parts[present]));
    if (it == node->keys.end())
      break;
    node = it->second.get();
  }
  return parts.size() - present <=
         SettingsStore::kMaxKeys - std::min(tree.keyCount, SettingsStore::kMaxKeys);
}

namespace {

// The key of the path, with what is missing of it made; null beyond the key limit, which leaves
// the tree as it was.
Node *MakeNode(Tree &tree, const Parts &parts, bool &created) {
  created = false;
  if (!RoomForSettingsKeys(tree, parts))
    return nullptr;
  Node *node = &tree.root;
  for (std::string_view part : parts) {
    std::string folded = Fold(part);
    auto it = node->keys.find(folded);
    if (it == node->keys.end()) {
      auto child = std::make_unique<Node>();
      child->name = std::string(part);
      it = node->keys.emplace(std::move(folded), std::move(child)).first;
      ++tree.keyCount;
      created = true;
    }
    node = it->second.get();
  }
  return node;
}

// Removes the key with everything below it; false when it is missing or the root.
bool EraseNode(Tree &tree, Parts parts) {
  if (parts.empty())
    return false;
  const std::string folded = Fold(parts.back());
  parts.pop_back();
  Node *parent = FindSettingsNode(tree, parts);
  if (!parent)
    return false;
  auto it = parent->keys.find(folded);
  if (it == parent->keys.end())
    return false;
  std::size_t values = 0;
  tree.keyCount -= 1 + CountValuesAndKeys(*it->second, values);
  tree.valueCount -= values;
  parent->keys.erase(it);
  return true;
}

// The named value of node, added when missing (an existing value keeps its spelling); null at a
// limit.
Value *MakeSlot(Tree &tree, Node &node, std::string_view name) {
  if (name.size() > SettingsStore::kMaxValueName)
    return nullptr;
  std::string folded = Fold(name);
  auto it = node.values.find(folded);
  if (it == node.values.end()) {
    if (tree.valueCount >= SettingsStore::kMaxValues)
      return nullptr;
    ++tree.valueCount;
    it = node.values.emplace(std::move(folded), Value{}).first;
    it->second.name = std::string(name);
  }
  return &it->second;
}

bool EraseSlot(Tree &tree, Node &node, std::string_view name) {
  auto it = node.values.find(Fold(name));
  if (it == node.values.end())
    return false;
  node.values.erase(it);
  --tree.valueCount;
  return true;
}

void Assign(Value &to, const Value &from) {
  to.type = from.type;
  to.dword = from.dword;
  to.data = from.data;
}

} // namespace

bool SameSettingsValue(const SettingsStore::Value &a, const SettingsStore::Value &b) {
  return a.type == b.type && a.dword == b.dword && a.data == b.data;
}

namespace {

// The key names of a path as the tree spells those it holds.
std::vector<std::string> SpelledAsHeld(const Tree &tree, const std::vector<std::string> &names) {
  std::vector<std::string> out = names;
  const Node *node = &tree.root;
  for (std::string &name : out) {
    const auto it = node->keys.find(Fold(name));
    if (it == node->keys.end())
      break;
    node = it->second.get();
    name = node->name;
  }
  return out;
}

} // namespace

// Makes a change on the tree and, where the tree changed, on its text, spelled as the tree
// holds it; false when nothing changed (a key that exists, a value as it stands, something
// missing, a limit).
bool MakeSettingsChange(SettingsStore::Tree &tree, std::string &text,
                        const SettingsChange &asGiven) {
  const Parts parts(asGiven.parts.begin(), asGiven.parts.end());
  Change c = asGiven;
  c.parts = SpelledAsHeld(tree, asGiven.parts); // a key made now takes the spelling given
  bool created = false;
  switch (c.kind) {
  case Change::MakeKey:
    if (!MakeNode(tree, parts, created) || !created)
      return false;
    break;
  case Change::SetValue: {
    Node *node = MakeNode(tree, parts, created);
    if (!node)
      return false;
    const auto it = node->values.find(Fold(c.name));
    if (it != node->values.end() && SameSettingsValue(it->second, c.value))
      return false;
    Value *slot = MakeSlot(tree, *node, c.name);
    if (!slot) {
      if (created)
        EditSettingsText(text, Change{Change::MakeKey, c.parts, {}, {}});
      return created;
    }
    Assign(*slot, c.value);
    c.value.name = slot->name; // an existing value keeps its spelling
    break;
  }
  case Change::EraseValue: {
    Node *node = FindSettingsNode(tree, parts);
    if (!node || !EraseSlot(tree, *node, c.name))
      return false;
    break;
  }
  case Change::EraseKey: {
    if (!EraseNode(tree, parts))
      return false;
    // The keys left may have taken their spelling from a header that went: they are read anew.
    EditSettingsText(text, c);
    Tree fresh;
    ParseSettingsText(text, fresh);
    tree.root = std::move(fresh.root);
    tree.keyCount = fresh.keyCount;
    tree.valueCount = fresh.valueCount;
    return true;
  }
  }
  EditSettingsText(text, c);
  return true;
}

} // namespace platform
