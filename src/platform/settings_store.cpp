#include "platform/settings_store.h"

#include "platform/settings_file.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <pwd.h>
#include <unistd.h>

namespace platform {

struct SettingsStore::Batch::State {
  std::filesystem::path file;
  int depth = 0;
  std::unique_ptr<Tree> tree; // read at the first use inside the batch
  bool changed = false;
};

namespace {

std::string Fold(std::string_view s) { return FoldSettingsName(s); }

// Splits a key path at its backslashes (empty parts are ignored) and answers the parts below
// the program root; false for a path outside the root or beyond the limits.
bool PartsBelowRoot(std::string_view key, std::vector<std::string_view> &below) {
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

std::size_t CountValuesAndKeys(const SettingsStore::Node &node, std::size_t &values) {
  std::size_t keys = 0;
  values += node.values.size();
  for (const auto &[folded, child] : node.keys)
    keys += 1 + CountValuesAndKeys(*child, values);
  return keys;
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
      std::string out = FormatSettingsText(*state_->tree);
      if (out != state_->tree->bytes) {
        current = out.size() <= kMaxFileBytes && WriteSettingsFileAtomically(state_->file, out);
        state_->tree->bytes = std::move(out);
      }
    }
    if (current) {
      t_lastFile = state_->file;
      t_lastTree = std::move(state_->tree);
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
  if (ReadSettingsFile(file_, bytes) == SettingsFileRead::Unusable) {
    own_.reset();
    tree_ = nullptr;
    return false;
  }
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
  std::vector<std::string_view> parts;
  if (!tree_ || !PartsBelowRoot(key, parts))
    return nullptr;
  Node *node = &tree_->root;
  for (std::string_view part : parts) {
    auto it = node->keys.find(Fold(part));
    if (it == node->keys.end())
      return nullptr;
    node = it->second.get();
  }
  return node;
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
  std::vector<std::string_view> parts;
  if (!PartsBelowRoot(key, parts) || !Load())
    return false;
  // The keys missing are counted first: a key beyond the limit leaves the tree as it was.
  std::size_t missing = 0;
  for (const Node *node = &tree_->root; missing < parts.size(); ++missing) {
    auto it = node->keys.find(Fold(parts[missing]));
    if (it == node->keys.end())
      break;
    node = it->second.get();
  }
  missing = parts.size() - missing;
  if (missing > kMaxKeys - std::min(tree_->keyCount, kMaxKeys))
    return false;
  Node *node = &tree_->root;
  bool created = false;
  for (std::string_view part : parts) {
    std::string folded = Fold(part);
    auto it = node->keys.find(folded);
    if (it == node->keys.end()) {
      auto child = std::make_unique<Node>();
      child->name = std::string(part);
      it = node->keys.emplace(std::move(folded), std::move(child)).first;
      ++tree_->keyCount;
      created = true;
    }
    node = it->second.get();
  }
  return !created || Save();
}

bool SettingsStore::KeyExists(std::string_view key) { return Load() && Find(key); }

bool SettingsStore::DeleteKey(std::string_view key) {
  std::vector<std::string_view> parts;
  if (!PartsBelowRoot(key, parts) || parts.empty() || !Load())
    return false;
  const std::string_view last = parts.back();
  parts.pop_back();
  Node *parent = &tree_->root;
  for (std::string_view part : parts) {
    auto it = parent->keys.find(Fold(part));
    if (it == parent->keys.end())
      return false;
    parent = it->second.get();
  }
  auto it = parent->keys.find(Fold(last));
  if (it == parent->keys.end())
    return false;
  std::size_t values = 0;
  tree_->keyCount -= 1 + CountValuesAndKeys(*it->second, values);
  tree_->valueCount -= values;
  parent->keys.erase(it);
  return Save();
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

std::optional<SettingsType> SettingsStore::TypeOf(std::string_view key, std::string_view name) {
  if (!Load())
    return std::nullopt;
  const Node *node = Find(key);
  if (!node)
    return std::nullopt;
  auto it = node->values.find(Fold(name));
  if (it == node->values.end())
    return std::nullopt;
  return it->second.type;
}

std::optional<std::uint32_t> SettingsStore::ReadDword(std::string_view key, std::string_view name) {
  if (!Load())
    return std::nullopt;
  const Node *node = Find(key);
  if (!node)
    return std::nullopt;
  auto it = node->values.find(Fold(name));
  if (it == node->values.end() || it->second.type != SettingsType::Dword)
    return std::nullopt;
  return it->second.dword;
}

std::optional<std::string> SettingsStore::ReadString(std::string_view key, std::string_view name) {
  if (!Load())
    return std::nullopt;
  const Node *node = Find(key);
  if (!node)
    return std::nullopt;
  auto it = node->values.find(Fold(name));
  if (it == node->values.end() || it->second.type != SettingsType::String)
    return std::nullopt;
  return it->second.data;
}

std::optional<std::vector<std::uint8_t>> SettingsStore::ReadBinary(std::string_view key,
                                                                   std::string_view name) {
  if (!Load())
    return std::nullopt;
  const Node *node = Find(key);
  if (!node)
    return std::nullopt;
  auto it = node->values.find(Fold(name));
  if (it == node->values.end() || it->second.type != SettingsType::Binary)
    return std::nullopt;
  const std::string &d = it->second.data;
  return std::vector<std::uint8_t>(d.begin(), d.end());
}

SettingsStore::Value *SettingsStore::Slot(Node &node, std::string_view name) {
  if (name.size() > kMaxValueName)
    return nullptr;
  std::string folded = Fold(name);
  auto it = node.values.find(folded);
  if (it == node.values.end()) {
    if (tree_->valueCount >= kMaxValues)
      return nullptr;
    ++tree_->valueCount;
    it = node.values.emplace(std::move(folded), Value{}).first;
    it->second.name = std::string(name); // an existing value keeps its spelling
  }
  return &it->second;
}

template <class F>
bool SettingsStore::Change(std::string_view key, std::string_view name, F &&apply) {
  if (name.size() > kMaxValueName || !Load())
    return false;
  Node *node = Find(key);
  if (!node)
    return false;
  Value *value = Slot(*node, name);
  if (!value)
    return false;
  apply(*value);
  return Save();
}

namespace {
void SetString(SettingsStore::Value &v, std::string_view text) {
  v.type = SettingsType::String;
  v.dword = 0;
  v.data.assign(text);
}
} // namespace

bool SettingsStore::WriteStrings(std::string_view key, std::span<const NamedText> values) {
  if (!Load())
    return false;
  Node *node = Find(key);
  if (!node)
    return false;
  // Checked before anything changes: all values are written or none.
  std::vector<std::string> added;
  for (const NamedText &v : values) {
    if (v.name.size() > kMaxValueName)
      return false;
    std::string folded = Fold(v.name);
    if (!node->values.contains(folded) &&
        std::find(added.begin(), added.end(), folded) == added.end())
      added.push_back(std::move(folded));
  }
  if (added.size() > kMaxValues - std::min(tree_->valueCount, kMaxValues))
    return false;
  for (const NamedText &v : values)
    SetString(*Slot(*node, v.name), v.text);
  return Save();
}

bool SettingsStore::WriteDword(std::string_view key, std::string_view name, std::uint32_t value) {
  return Change(key, name, [&](Value &v) {
    v.type = SettingsType::Dword;
    v.dword = value;
    v.data.clear();
  });
}

bool SettingsStore::WriteString(std::string_view key, std::string_view name,
                                std::string_view text) {
  return Change(key, name, [&](Value &v) { SetString(v, text); });
}

bool SettingsStore::WriteBinary(std::string_view key, std::string_view name,
                                std::span<const std::uint8_t> data) {
  return Change(key, name, [&](Value &v) {
    v.type = SettingsType::Binary;
    v.dword = 0;
    v.data.assign(data.begin(), data.end());
  });
}

bool SettingsStore::DeleteValue(std::string_view key, std::string_view name) {
  if (!Load())
    return false;
  Node *node = Find(key);
  if (!node)
    return false;
  auto it = node->values.find(Fold(name));
  if (it == node->values.end())
    return false;
  node->values.erase(it);
  --tree_->valueCount;
  return Save();
}

} // namespace platform
