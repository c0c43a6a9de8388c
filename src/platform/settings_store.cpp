#include "platform/settings_store.h"

#include "platform/settings_file.h"
#include "platform/settings_tree.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <new>
#include <pwd.h>
#include <unistd.h>

namespace platform {

namespace {

using Parts = SettingsParts;
using Change = SettingsChange;

} // namespace

struct SettingsStore::Batch::State {
  std::filesystem::path file;
  int depth = 0;
  std::unique_ptr<Tree> tree; // read at the first use inside the batch
  SettingsFileStamp stamp;    // of what the tree was read from
  std::string text;           // the tree's text with the batch's changes made
  bool changed = false;
  // What the batch changed, to be made again on the file as another program may have left it
  // when the batch ends.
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

using Value = SettingsStore::Value;

// What this program last read or wrote of each value (nullopt: found missing or deleted), by
// file. A value written again as this program saw it is no change of its own: the file keeps
// what another program wrote since, as the other's change. So a program that ends after another
// one, writing its whole state, does not undo the other's changes, and never resurrects what the
// other deleted.
// A value found missing may stand for the default the program took in its place: writing that
// default back is no change either.
struct Seen {
  std::optional<Value> value;
  std::optional<Value> standIn;
};
using SeenValues = std::map<std::string, Seen>;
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
  Seen &slot = t_seen[file.native()][seen];
  if (value)
    slot.value = *value;
  else
    slot.value.reset();
  slot.standIn.reset();
}

// After a change that may not have reached the file (written without the lock, or not at all):
// what was seen of it says nothing, so writing it again is a change of this program's own.
void Forget(const std::filesystem::path &file, const std::string &seen) {
  if (const auto values = t_seen.find(file.native()); values != t_seen.end())
    values->second.erase(seen);
}

// True when value (null: missing) is what this program last saw of the value.
bool AsSeen(const std::filesystem::path &file, const std::string &seen, const Value *value) {
  const auto values = t_seen.find(file.native());
  if (values == t_seen.end())
    return false;
  const auto it = values->second.find(seen);
  if (it == values->second.end())
    return false;
  const Seen &seen_ = it->second;
  if (seen_.value)
    return value && SameSettingsValue(*seen_.value, *value);
  return !value || (seen_.standIn && SameSettingsValue(*seen_.standIn, *value));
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

void Forget(const std::filesystem::path &file, const Change &c) {
  const Parts parts(c.parts.begin(), c.parts.end());
  if (c.kind == Change::SetValue || c.kind == Change::EraseValue)
    Forget(file, SeenName(parts, c.name));
  else
    ForgetKey(file, parts);
}

// The batches open on this thread, one per file.
thread_local std::vector<std::unique_ptr<SettingsStore::Batch::State>> t_batches;

// The trees of the files last used on this thread, newest first, each with the stamp of the
// content it stands for: a use reads the file and parses it only when its text changed, and
// opening a key that the tree holds, while the file's stamp is unchanged, reads nothing.
struct Cached {
  std::filesystem::path file;
  std::unique_ptr<SettingsStore::Tree> tree;
  SettingsFileStamp stamp;
};
constexpr std::size_t kCachedFiles = 2; // the user's and the machine's
thread_local std::vector<Cached> t_cache;

Cached *CacheOf(const std::filesystem::path &file) {
  for (Cached &c : t_cache)
    if (c.file.native() == file.native())
      return &c;
  return nullptr;
}

Cached &CacheFor(const std::filesystem::path &file) {
  auto it = std::find_if(t_cache.begin(), t_cache.end(),
                         [&](const Cached &c) { return c.file.native() == file.native(); });
  if (it == t_cache.end()) {
    if (t_cache.size() >= kCachedFiles)
      t_cache.pop_back();
    t_cache.insert(t_cache.begin(), Cached{file, nullptr, {}});
  } else {
    std::rotate(t_cache.begin(), it, it + 1);
  }
  return t_cache.front();
}

void DropCache(const std::filesystem::path &file) {
  std::erase_if(t_cache, [&](const Cached &c) { return c.file.native() == file.native(); });
}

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
  bool Held() const { return !lock_ || lock_->Held(); }

private:
  std::optional<SettingsFileLock> lock_;
};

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
  State &batch = *state_;
  try {
    if (batch.tree && batch.changed) {
      const SettingsFileLock lock(batch.file);
      std::string now;
      SettingsFileStamp stamp;
      bool written = ReadSettingsFile(batch.file, now, &stamp) != SettingsFileRead::Unusable;
      std::string out;
      if (written && now == batch.tree->bytes) {
        out = std::move(batch.text);
      } else if (written) {
        // Another program wrote the file since the batch read it: this batch's changes are
        // made again on what it holds now.
        auto fresh = std::make_unique<Tree>();
        ParseSettingsText(now, *fresh);
        out = now;
        for (const Change &change : batch.changes)
          MakeSettingsChange(*fresh, out, change);
        batch.tree = std::move(fresh);
      }
      if (written && out != now)
        written =
            out.size() <= kMaxFileBytes && WriteSettingsFileAtomically(batch.file, out, &stamp);
      if (written) {
        batch.tree->bytes = std::move(out);
        batch.stamp = stamp;
      } else {
        batch.tree.reset();
      }
      // What the batch answered for may not have reached the file: nothing of it counts as seen.
      if (!written || !lock.Held())
        for (const Change &change : batch.changes)
          Forget(batch.file, change);
    }
    if (batch.tree) {
      Cached &cached = CacheFor(batch.file);
      cached.tree = std::move(batch.tree);
      cached.stamp = batch.stamp;
    } else {
      DropCache(batch.file);
    }
  } catch (const std::bad_alloc &) {
    DropCache(batch.file); // the file keeps what it held
  }
  std::erase_if(t_batches, [this](const auto &b) { return b.get() == state_; });
}

bool SettingsStore::Load() {
  Batch::State *batch = OpenBatch(file_);
  if (batch && batch->tree) {
    tree_ = batch->tree.get(); // read once for the whole batch
    return true;
  }
  // Each reading goes to the same memory: the file read again as the tree has it costs no new
  // memory.
  thread_local std::string t_reading;
  std::string &bytes = t_reading;
  SettingsFileStamp stamp;
  const SettingsFileRead read = ReadSettingsFile(file_, bytes, &stamp);
  if (read == SettingsFileRead::Unusable) {
    DropCache(file_);
    tree_ = nullptr;
    return false;
  }
  // Without the file the settings start anew (removed by the user): all this program writes
  // then is its own change.
  if (read == SettingsFileRead::Missing)
    t_seen.erase(file_.native());
  Cached &cached = CacheFor(file_);
  if (!cached.tree || cached.tree->bytes != bytes) { // else nothing changed since the last use
    auto tree = std::make_unique<Tree>();
    ParseSettingsText(bytes, *tree);
    tree->bytes = std::move(bytes);
    cached.tree = std::move(tree);
  }
  cached.stamp = stamp;
  if (batch) {
    batch->tree = std::move(cached.tree);
    batch->stamp = stamp;
    batch->text = batch->tree->bytes;
    DropCache(file_);
    tree_ = batch->tree.get();
  } else {
    tree_ = cached.tree.get();
  }
  return true;
}

bool SettingsStore::Apply(std::span<const SettingsChange> changes, bool *changed) {
  bool any = false;
  Batch::State *batch = OpenBatch(file_);
  // The text is changed in place: should the write fail, the tree, changed too, is dropped.
  std::string &text = batch ? batch->text : tree_->bytes;
  for (const Change &change : changes) {
    if (!MakeSettingsChange(*tree_, text, change))
      continue;
    any = true;
    if (batch) {
      batch->changed = true; // written when the batch ends
      batch->changes.push_back(change);
    }
  }
  if (changed)
    *changed = any;
  // A change that leaves the tree as it was (a value written again as it stands) spares the
  // rewrite and its flush to disk: restoring recent lists writes every slot.
  if (batch || !any)
    return true;
  SettingsFileStamp stamp;
  if (text.size() > kMaxFileBytes || !WriteSettingsFileAtomically(file_, text, &stamp)) {
    DropCache(file_); // the file keeps its old content; read it again next time
    tree_ = nullptr;
    return false;
  }
  CacheFor(file_).stamp = stamp;
  return true;
}

bool SettingsStore::KnownKey(std::string_view key) {
  Parts parts;
  if (OpenBatch(file_) || !PartsBelowRoot(key, parts))
    return false;
  const Cached *cached = CacheOf(file_);
  // Every writer of this program puts a new file in place, which the stamp tells apart; only a
  // file rewritten in place, to the same size, within the clock tick of the last reading would
  // go unseen here, and then the next write, which reads the file, makes the key again.
  return cached && cached->tree && cached->stamp.Known() &&
         StampOfSettingsFile(file_) == cached->stamp && FindSettingsNode(*cached->tree, parts);
}

SettingsStore::Node *SettingsStore::Find(std::string_view key) {
  Parts parts;
  if (!tree_ || !PartsBelowRoot(key, parts))
    return nullptr;
  return FindSettingsNode(*tree_, parts);
}

bool SettingsStore::CreateKey(std::string_view key) {
  Parts parts;
  if (!PartsBelowRoot(key, parts))
    return false;
  // Opening a section for one change costs no reading of its own.
  if (KnownKey(key))
    return true;
  const ChangeLock lock(file_);
  if (!Load())
    return false;
  const Change change{Change::MakeKey, Spelled(parts), {}, {}};
  return Apply({&change, 1}) && Find(key);
}

bool SettingsStore::KeyExists(std::string_view key) { return Load() && Find(key); }

bool SettingsStore::DeleteKey(std::string_view key) {
  Parts parts;
  if (!PartsBelowRoot(key, parts) || parts.empty())
    return false;
  const ChangeLock lock(file_);
  if (!Load() || !Find(key))
    return false;
  const Change change{Change::EraseKey, Spelled(parts), {}, {}};
  if (!Apply({&change, 1}))
    return false;
  ForgetKey(file_, parts);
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
  const Node *node = FindSettingsNode(*tree_, parts);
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
  // A key missing now is made again: another program deleted it since this one opened it, or
  // rewrote the file so that its stamp did not tell, and the value must not be lost for that.
  const Node *node = FindSettingsNode(*tree_, parts);
  if (!node && !RoomForSettingsKeys(*tree_, parts))
    return false;
  // Checked before anything changes: all values are written or none.
  std::vector<std::string> added;
  for (const Value &v : values) {
    if (v.name.size() > kMaxValueName)
      return false;
    std::string folded = Fold(v.name);
    if ((!node || !node->values.contains(folded)) &&
        std::find(added.begin(), added.end(), folded) == added.end())
      added.push_back(std::move(folded));
  }
  if (added.size() > kMaxValues - std::min(tree_->valueCount, kMaxValues))
    return false;
  std::vector<std::string> seen;
  std::vector<Change> changes;
  for (const Value &v : values) {
    std::string name = SeenName(parts, v.name);
    if (AsSeen(file_, name, &v))
      continue; // not changed by this program: the file keeps what it holds
    seen.push_back(std::move(name));
    changes.push_back(Change{Change::SetValue, Spelled(parts), v.name, v});
  }
  if (!Apply(changes))
    return false;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    if (lock.Held())
      Remember(file_, seen[i], &changes[i].value);
    else
      Forget(file_, seen[i]);
  }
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
  const Change change{Change::EraseValue, Spelled(parts), std::string(name), {}};
  bool erased = false;
  if (!Apply({&change, 1}, &erased) || !erased)
    return false;
  if (lock.Held())
    Remember(file_, seen, nullptr);
  else
    Forget(file_, seen);
  return true;
}

void SettingsStore::NoteDefault(std::string_view key, std::string_view name, const Value &standIn) {
  Parts parts;
  if (!PartsBelowRoot(key, parts))
    return;
  const auto values = t_seen.find(file_.native());
  if (values == t_seen.end())
    return;
  const auto it = values->second.find(SeenName(parts, name));
  if (it != values->second.end() && !it->second.value)
    it->second.standIn = standIn;
}

void SettingsStore::NoteDefault(std::string_view key, std::string_view name,
                                std::uint32_t standIn) {
  Value v;
  v.type = SettingsType::Dword;
  v.dword = standIn;
  NoteDefault(key, name, v);
}

void SettingsStore::NoteDefault(std::string_view key, std::string_view name,
                                std::string_view standIn) {
  Value v;
  v.type = SettingsType::String;
  v.data.assign(standIn);
  NoteDefault(key, name, v);
}

} // namespace platform
