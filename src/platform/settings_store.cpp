#include "platform/settings_store.h"

#include "platform/settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

using Parts = std::vector<std::string_view>;

// One change of this program, kept by a batch to be made again on the file as another program
// may have left it when the batch ends.
struct Change {
  enum Kind { MakeKey, SetValue, EraseValue, EraseKey } kind;
  std::vector<std::string> parts; // below the root, as spelled
  std::string name;
  SettingsStore::Value value;
};

} // namespace

struct SettingsStore::Batch::State {
  std::filesystem::path file;
  int depth = 0;
  std::unique_ptr<Tree> tree; // read at the first use inside the batch
  bool changed = false;
  std::vector<Change> changes;
};

namespace {

std::string Fold(std::string_view s) { return FoldSettingsName(s); }

// Splits a key path at its backslashes (empty parts are ignored) and answers the parts below
// the program root; false for a path outside the root or beyond the limits.
bool PartsBelowRoot(std::string_view key, Parts &below) {
  static const std::string_view root[] = {"software", "qantrel", "orvalis"};
  below.clear();
  std::size_t matched = 0;
  std::size_t start = 0;
  while (start <= key.size()) {
    std::size_t end = key.find('\\', start);
    if (end == std::string_view::npos)
      end = key.size();
    const std::string_view part = key.substr(start, end - start);
    start = end + 1;
    if (part.empty())
      continue;
    if (matched < 3) {
      if (Fold(part) != root[matched])
        return false;
      ++matched;
      continue;
    }
    if (part.size() > SettingsStore::kMaxKeyName || below.size() >= SettingsStore::kMaxDepth)
      return false;
    below.push_back(part);
  }
  return matched == 3;
}

using Tree = SettingsStore::Tree;
using Node = SettingsStore::Node;
using Value = SettingsStore::Value;

std::size_t CountValuesAndKeys(const Node &node, std::size_t &values) {
  std::size_t keys = 0;
  values += node.values.size();
  for (const auto &[folded, child] : node.keys)
    keys += 1 + CountValuesAndKeys(*child, values);
  return keys;
}

Node *FindNode(Tree &tree, const Parts &parts) {
  Node *node = &tree.root;
  for (std::string_view part : parts) {
    auto it = node->keys.find(Fold(part));
    if (it == node->keys.end())
      return nullptr;
    node = it->second.get();
  }
  return node;
}

// The key of the path, with what is missing of it made; null beyond the key limit, which leaves
// the tree as it was.
Node *MakeNode(Tree &tree, const Parts &parts, bool &created) {
  created = false;
  std::size_t present = 0;
  for (const Node *node = &tree.root; present < parts.size(); ++present) {
    auto it = node->keys.find(Fold(parts[present]));
    if (it == node->keys.end())
      break;
    node = it->second.get();
  }
  if (parts.size() - present >
      SettingsStore::kMaxKeys - std::min(tree.keyCount, SettingsStore::kMaxKeys))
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
  Node *parent = FindNode(tree, parts);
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

bool Same(const Value &a, const Value &b) {
  return a.type == b.type && a.dword == b.dword && a.data == b.data;
}

// A batch's change made on the file as it is when the batch ends; what a limit refuses is left.
void Replay(Tree &tree, const Change &c) {
  const Parts parts(c.parts.begin(), c.parts.end());
  bool created = false;
  switch (c.kind) {
  case Change::MakeKey:
    MakeNode(tree, parts, created);
    break;
  case Change::SetValue:
    if (Node *node = MakeNode(tree, parts, created))
      if (Value *slot = MakeSlot(tree, *node, c.name))
        Assign(*slot, c.value);
    break;
  case Change::EraseValue:
    if (Node *node = FindNode(tree, parts))
      EraseSlot(tree, *node, c.name);
    break;
  case Change::EraseKey:
    EraseNode(tree, parts);
    break;
  }
}

// What this program last read or wrote of each value (nullopt: found missing or deleted), by
// file. A value written again as this program saw it is no change of its own: the file keeps
// what another program wrote since, as the other's change. So a program that ends after another
// one, writing its whole state, does not undo the other's changes, and never resurrects what the
// other deleted.
using SeenValues = std::map<std::string, std::optional<Value>>;
thread_local std::map<std::string, SeenValues> t_seen;

// Folded key parts, each ended by a backslash, a zero byte, the folded value name.
std::string SeenName(const Parts &parts, std::string_view name) {
  std::string out;
  for (std::string_view part : parts) {
    out += Fold(part);
    out += '\\';
  }
  out += '\0';
  out += Fold(name);
  return out;
}

void Remember(const std::filesystem::path &file, const std::string &seen, const Value *value) {
  std::optional<Value> &slot = t_seen[file.native()][seen];
  if (value)
    slot = *value;
  else
    slot.reset();
}

// True when value (null: missing) is what this program last saw of the value.
bool AsSeen(const std::filesystem::path &file, const std::string &seen, const Value *value) {
  const auto values = t_seen.find(file.native());
  if (values == t_seen.end())
    return false;
  const auto it = values->second.find(seen);
  if (it == values->second.end())
    return false;
  return it->second ? value && Same(*it->second, *value) : !value;
}

// After a key was deleted: what was seen of its values says nothing any more.
void ForgetKey(const std::filesystem::path &file, const Parts &parts) {
  const auto values = t_seen.find(file.native());
  if (values == t_seen.end())
    return;
  std::string prefix;
  for (std::string_view part : parts) {
    prefix += Fold(part);
    prefix += '\\';
  }
  auto &map = values->second;
  auto it = map.lower_bound(prefix);
  while (it != map.end() && it->first.starts_with(prefix))
    it = map.erase(it);
}

// The batches open on this thread, one per file.
thread_local std::vector<std::unique_ptr<SettingsStore::Batch::State>> t_batches;
// The tree the last batch ended with: the next batch takes it over while the file still holds
// its text, instead of parsing that text again.
thread_local std::filesystem::path t_lastFile;
thread_local std::unique_ptr<SettingsStore::Tree> t_lastTree;

SettingsStore::Batch::State *OpenBatch(const std::filesystem::path &file) {
  for (const auto &batch : t_batches)
    if (batch->file.native() == file.native())
      return batch.get();
  return nullptr;
}

// Outside a batch a change reads, changes and writes the file under the lock; a batch takes it
// when it ends.
class ChangeLock {
public:
  explicit ChangeLock(const std::filesystem::path &file) {
    if (!OpenBatch(file))
      lock_.emplace(file);
  }

private:
  std::optional<SettingsFileLock> lock_;
};

void Record(const std::filesystem::path &file, Change change) {
  if (SettingsStore::Batch::State *batch = OpenBatch(file))
    batch->changes.push_back(std::move(change));
}

std::vector<std::string> Spelled(const Parts &parts) {
  return std::vector<std::string>(parts.begin(), parts.end());
}

} // namespace

// ---------------------------------------------------------------------------------------------

SettingsStore::SettingsStore(SettingsHive hive) : file_(FileOf(hive)) {}

SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

SettingsStore::~SettingsStore() = default;

std::filesystem::path SettingsStore::ConfigDir() {
  if (const char *dir = std::getenv("ORVALIS_CONFIG_DIR"); dir && *dir)
    return dir;
  std::filesystem::path base;
  // A relative XDG_CONFIG_HOME is invalid and ignored, as the XDG rules say.
  if (const char *xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else if (const char *home = std::getenv("HOME"); home && *home) {
    base = std::filesystem::path(home) / ".config";
  } else {
    struct passwd pw {};
    struct passwd *found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) != 0 || !found ||
        !found->pw_dir || !*found->pw_dir)
      return {};
    base = std::filesystem::path(found->pw_dir) / ".config";
  }
  return base / "Qantrel" / "Orvalis";
}

std::filesystem::path SettingsStore::FileOf(SettingsHive hive) {
  const std::filesystem::path dir = ConfigDir();
  if (dir.empty())
    return {};
  return dir / (hive == SettingsHive::CurrentUser ? "registry.ini" : "machine.ini");
}

SettingsStore::Batch::Batch(SettingsHive hive) : Batch(FileOf(hive)) {}

SettingsStore::Batch::Batch(const std::filesystem::path &file) {
  if (file.empty())
    return;
  state_ = OpenBatch(file);
  if (!state_) {
    t_batches.push_back(std::make_unique<State>());
    state_ = t_batches.back().get();
    state_->file = file;
  }
  ++state_->depth;
}

SettingsStore::Batch::~Batch() {
  if (!state_ || --state_->depth > 0)
    return;
  t_lastTree.reset();
  try {
    bool current = state_->tree != nullptr; // the tree stands for what the file holds
    if (current && state_->changed) {
      const SettingsFileLock lock(state_->file);
      std::string now;
      current = ReadSettingsFile(state_->file, now) != SettingsFileRead::Unusable;
      if (current && now != state_->tree->bytes) {
        // Another program wrote the file since the batch read it: this batch's changes are
        // made again on what it holds now.
        auto fresh = std::make_unique<Tree>();
        ParseSettingsText(now, *fresh);
        for (const Change &change : state_->changes)
          Replay(*fresh, change);
        state_->tree = std::move(fresh);
      }
      std::string out = FormatSettingsText(*state_->tree);
      if (current && out != now)
        current = out.size() <= kMaxFileBytes && WriteSettingsFileAtomically(state_->file, out);
      state_->tree->bytes = std::move(out);
    }
    if (current) {
      t_lastFile = state_->file;
      t_lastTree = std::move(state_->tree);
    } else {
      // What the batch answered for was not written: nothing of it counts as seen.
      for (const Change &change : state_->changes)
        ForgetKey(state_->file, Parts(change.parts.begin(), change.parts.end()));
    }
  } catch (const std::bad_alloc &) {
    // The file keeps what it held.
  }
  std::erase_if(t_batches, [this](const auto &batch) { return batch.get() == state_; });
}

bool SettingsStore::Load() {
  std::string bytes;
  Batch::State *batch = OpenBatch(file_);
  if (batch && batch->tree) {
    tree_ = batch->tree.get(); // read once for the whole batch
    return true;
  }
  const SettingsFileRead read = ReadSettingsFile(file_, bytes);
  if (read == SettingsFileRead::Unusable) {
    own_.reset();
    tree_ = nullptr;
    return false;
  }
  // Without the file the settings start anew (removed by the user): all this program writes
  // then is its own change.
  if (read == SettingsFileRead::Missing)
    t_seen.erase(file_.native());
  std::unique_ptr<Tree> &kept = batch ? batch->tree : own_;
  if (batch && t_lastTree && t_lastFile.native() == file_.native())
    kept = std::move(t_lastTree);
  if (!kept || kept->bytes != bytes) { // else nothing changed since the last use
    auto tree = std::make_unique<Tree>();
    ParseSettingsText(bytes, *tree);
    tree->bytes = std::move(bytes);
    kept = std::move(tree);
  }
  tree_ = kept.get();
  return true;
}

SettingsStore::Node *SettingsStore::Find(std::string_view key) {
  Parts parts;
  if (!tree_ || !PartsBelowRoot(key, parts))
    return nullptr;
  return FindNode(*tree_, parts);
}

bool SettingsStore::Save() {
  if (Batch::State *batch = OpenBatch(file_)) {
    batch->changed = true; // written when the batch ends
    return true;
  }
  std::string out = FormatSettingsText(*tree_);
  // A change that leaves the text as the file holds it (a value written again as it stands)
  // spares the rewrite and its flush to disk: restoring recent lists writes every slot.
  if (out == tree_->bytes)
    return true;
  if (out.size() > kMaxFileBytes || !WriteSettingsFileAtomically(file_, out)) {
    own_.reset(); // the file keeps its old content; read it again next time
    tree_ = nullptr;
    return false;
  }
  tree_->bytes = std::move(out);
  return true;
}

bool SettingsStore::CreateKey(std::string_view key) {
  Parts parts;
  if (!PartsBelowRoot(key, parts))
    return false;
  const ChangeLock lock(file_);
  if (!Load())
    return false;
  bool created = false;
  if (!MakeNode(*tree_, parts, created))
    return false;
  if (!created)
    return true;
  if (!Save())
    return false;
  Record(file_, Change{Change::MakeKey, Spelled(parts), {}, {}});
  return true;
}

bool SettingsStore::KeyExists(std::string_view key) { return Load() && Find(key); }

bool SettingsStore::DeleteKey(std::string_view key) {
  Parts parts;
  if (!PartsBelowRoot(key, parts) || parts.empty())
    return false;
  const ChangeLock lock(file_);
  if (!Load() || !EraseNode(*tree_, parts) || !Save())
    return false;
  ForgetKey(file_, parts);
  Record(file_, Change{Change::EraseKey, Spelled(parts), {}, {}});
  return true;
}

std::optional<std::vector<std::string>> SettingsStore::SubKeys(std::string_view key) {
  if (!Load())
    return std::nullopt;
  const Node *node = Find(key);
  if (!node)
    return std::nullopt;
  std::vector<std::string> names;
  names.reserve(node->keys.size());
  for (const auto &[folded, child] : node->keys)
    names.push_back(child->name);
  return names;
}

std::optional<std::vector<SettingsValueInfo>> SettingsStore::Values(std::string_view key) {
  if (!Load())
    return std::nullopt;
  const Node *node = Find(key);
  if (!node)
    return std::nullopt;
  std::vector<SettingsValueInfo> values;
  values.reserve(node->values.size());
  for (const auto &[folded, v] : node->values)
    values.push_back({v.name, v.type});
  return values;
}

const SettingsStore::Value *SettingsStore::Look(std::string_view key, std::string_view name) {
  Parts parts;
  if (!PartsBelowRoot(key, parts) || !Load())
    return nullptr;
  const Node *node = FindNode(*tree_, parts);
  if (!node)
    return nullptr;
  auto it = node->values.find(Fold(name));
  const Value *value = it == node->values.end() ? nullptr : &it->second;
  Remember(file_, SeenName(parts, name), value);
  return value;
}

std::optional<SettingsType> SettingsStore::TypeOf(std::string_view key, std::string_view name) {
  const Value *v = Look(key, name);
  return v ? std::optional(v->type) : std::nullopt;
}

std::optional<std::uint32_t> SettingsStore::ReadDword(std::string_view key, std::string_view name) {
  const Value *v = Look(key, name);
  return v && v->type == SettingsType::Dword ? std::optional(v->dword) : std::nullopt;
}

std::optional<std::string> SettingsStore::ReadString(std::string_view key, std::string_view name) {
  const Value *v = Look(key, name);
  return v && v->type == SettingsType::String ? std::optional(v->data) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> SettingsStore::ReadBinary(std::string_view key,
                                                                   std::string_view name) {
  const Value *v = Look(key, name);
  if (!v || v->type != SettingsType::Binary)
    return std::nullopt;
  return std::vector<std::uint8_t>(v->data.begin(), v->data.end());
}

bool SettingsStore::SetValues(std::string_view key, const Value *first, std::size_t count) {
  const std::span<const Value> values(first, count);
  Parts parts;
  if (!PartsBelowRoot(key, parts))
    return false;
  const ChangeLock lock(file_);
  if (!Load())
    return false;
  Node *node = FindNode(*tree_, parts);
  if (!node)
    return false;
  // Checked before anything changes: all values are written or none.
  std::vector<std::string> added;
  for (const Value &v : values) {
    if (v.name.size() > kMaxValueName)
      return false;
    std::string folded = Fold(v.name);
    if (!node->values.contains(folded) &&
        std::find(added.begin(), added.end(), folded) == added.end())
      added.push_back(std::move(folded));
  }
  if (added.size() > kMaxValues - std::min(tree_->valueCount, kMaxValues))
    return false;
  std::vector<std::string> seen;
  std::vector<const Value *> changed;
  for (const Value &v : values) {
    seen.push_back(SeenName(parts, v.name));
    if (AsSeen(file_, seen.back(), &v))
      continue; // not changed by this program: the file keeps what it holds
    Assign(*MakeSlot(*tree_, *node, v.name), v);
    changed.push_back(&v);
  }
  if (!Save())
    return false;
  for (std::size_t i = 0; i < values.size(); ++i)
    Remember(file_, seen[i], &values[i]);
  for (const Value *v : changed)
    Record(file_, Change{Change::SetValue, Spelled(parts), v->name, *v});
  return true;
}

bool SettingsStore::WriteStrings(std::string_view key, std::span<const NamedText> values) {
  std::vector<Value> all(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    all[i].name = values[i].name;
    all[i].type = SettingsType::String;
    all[i].data = values[i].text;
  }
  return SetValues(key, all.data(), all.size());
}

bool SettingsStore::WriteDword(std::string_view key, std::string_view name, std::uint32_t value) {
  Value v;
  v.name = std::string(name);
  v.type = SettingsType::Dword;
  v.dword = value;
  return SetValues(key, &v, 1);
}

bool SettingsStore::WriteString(std::string_view key, std::string_view name,
                                std::string_view text) {
  Value v;
  v.name = std::string(name);
  v.type = SettingsType::String;
  v.data.assign(text);
  return SetValues(key, &v, 1);
}

bool SettingsStore::WriteBinary(std::string_view key, std::string_view name,
                                std::span<const std::uint8_t> data) {
  Value v;
  v.name = std::string(name);
  v.type = SettingsType::Binary;
  v.data.assign(data.begin(), data.end());
  return SetValues(key, &v, 1);
}

bool SettingsStore::DeleteValue(std::string_view key, std::string_view name) {
  Parts parts;
  if (!PartsBelowRoot(key, parts))
    return false;
  const std::string seen = SeenName(parts, name);
  // Missing when this program last looked: what the file holds now another program wrote.
  if (AsSeen(file_, seen, nullptr))
    return false;
  const ChangeLock lock(file_);
  if (!Load())
    return false;
  Node *node = FindNode(*tree_, parts);
  if (!node || !EraseSlot(*tree_, *node, name) || !Save())
    return false;
  Remember(file_, seen, nullptr);
  Record(file_, Change{Change::EraseValue, Spelled(parts), std::string(name), {}});
  return true;
}

} // namespace platform
